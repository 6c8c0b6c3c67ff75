#include "engine/script.h"

#include "engine/object.h"
#include "engine/runtime.h"
#include "engine/scene.h"

namespace village {

const char* fieldKindName(FieldKind k) {
    switch (k) {
    case FieldKind::Int:
        return "an integer";
    case FieldKind::Bool:
        return "a boolean";
    case FieldKind::Float:
        return "a number";
    case FieldKind::Text:
        return "a text";
    case FieldKind::Object:
        return "a scene object";
    case FieldKind::Camera:
        return "a camera";
    case FieldKind::Clip:
        return "a clip";
    case FieldKind::Animator:
        return "an animator";
    case FieldKind::Label:
        return "a text label";
    case FieldKind::Input:
        return "a text input";
    case FieldKind::Controller:
        return "a first-person controller";
    case FieldKind::Script:
        return "a script";
    case FieldKind::Agent:
        return "a path-finding agent";
    case FieldKind::Points:
        return "a list of points";
    }
    return "?";
}

namespace {
class Lookup final : public Describe {
public:
    explicit Lookup(std::string_view name) : name_(name) {}
    std::optional<FieldRef> field_;
    std::optional<OperationRef> operation_;
    void field(const FieldRef& f) override {
        if (f.name == name_) field_ = f;
    }
    void operation(const OperationRef& op) override {
        if (op.name == name_) operation_ = op;
    }

private:
    std::string_view name_;
};
} // namespace

std::optional<FieldRef> findField(Script& s, std::string_view name) {
    Lookup l(name);
    s.describe(l);
    return l.field_;
}

std::optional<OperationRef> findOperation(Script& s, std::string_view name) {
    Lookup l(name);
    s.describe(l);
    return l.operation_;
}

Scene& Script::scene() const {
    return object_->scene();
}
Runtime& Script::rt() const {
    return object_->scene().runtime();
}

SeqHandle Script::start(Sequence seq) {
    return scene().scheduler().start(std::move(seq), this);
}
void Script::cancel(SeqHandle h) {
    scene().scheduler().cancel(h);
}
bool Script::running(SeqHandle h) const {
    return scene().scheduler().running(h);
}

} // namespace village
