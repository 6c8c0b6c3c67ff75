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
    }
    return "?";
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
