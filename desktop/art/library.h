#pragma once
// The baked art the desktop draws with (the folder art_bake writes): textures by name, the
// figures' parts, clips and generated models read once. Names that the scene's
// looks may use are known here, so a look naming what is not there is told at load.

#include "desktop/art/model_file.h"
#include "desktop/art/skin.h"
#include "desktop/irr.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace village::art {

class Library {
public:
    // Reads the catalogue; problems() tells what could not be read.
    Library(irr::video::IVideoDriver& driver, std::filesystem::path folder);

    static std::filesystem::path find(const std::string& sceneFile);

    bool hasTexture(const std::string& name) const { return files_.count("texture " + name) > 0; }
    bool isCutout(const std::string& name) const;
    bool hasPart(const std::string& name) const { return parts_.count(name) > 0; }
    bool hasClip(const std::string& name) const;
    bool hasModel(const std::string& name) const { return models_.count(name) > 0; }
    irr::video::ITexture* texture(const std::string& name);
    const Pmd* part(const std::string& name) const;
    const Psa* clip(const std::string& name) const;
    const Model* model(const std::string& name) const;

    // The clips that are built here rather than read: a pose or a move of the whole figure.
    static bool builtClip(const std::string& name);

    const std::vector<std::string>& problems() const { return problems_; }

private:
    irr::video::IVideoDriver& driver_;
    std::filesystem::path folder_;
    std::map<std::string, std::string> files_; // "kind name" -> file
    std::map<std::string, Pmd> parts_;
    std::map<std::string, Psa> clips_;
    std::map<std::string, Model> models_;
    std::map<std::string, irr::video::ITexture*> textures_;
    std::vector<std::string> problems_;
};

// A generated model of the bake (house, door, box, land, ladder, tap, car, cart, the items) fitted
// to a look's size; drawn with `texture` where it has one texture of its own choice, and tinted
// with `tint`. nullptr for a name that is none of them.
irr::scene::SMesh* buildModel(Library& lib, const std::string& name, irr::core::vector3df size,
                              const std::string& texture, irr::video::SColor tint);

// The sun's light baked into a buffer's vertex colours, times `tint`.
void shade(irr::scene::IMeshBuffer& buf, irr::video::SColor tint);

} // namespace village::art
