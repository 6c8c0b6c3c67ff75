#pragma once
// Direct-action volumes: they act when a body enters or leaves and record nothing.

#include "engine/object.h"
#include "engine/script.h"

namespace village {

class scPlayer;

// The opening line: the first time the player's body walks in, the line plays in the chosen
// voice set and the volume destroys its own object, so it is heard once per scene load.
class scTrigPlayerStartVoice final : public Script {
public:
    static constexpr std::string_view kClass = "scTrigPlayerStartVoice";
    std::string_view className() const override { return kClass; }
    void describe(Describe& d) override;

    Object* player = nullptr;
    scPlayer* _scPlayer = nullptr;
    Clip* auT1 = nullptr;
    Clip* auaT1 = nullptr;

    void onTriggerEnter(Object& other) override;
};

// The end gate: the player's body walking in starts the ending drive and hides the gate.
class scGateTrig final : public Script {
public:
    static constexpr std::string_view kClass = "scGateTrig";
    std::string_view className() const override { return kClass; }
    void describe(Describe& d) override;

    Object* player = nullptr;
    scPlayer* _scPlayer = nullptr;

    void onTriggerEnter(Object& other) override;
};

// The clip machine's area: anyone leaving it silences the machine.
class scTriglkp final : public Script {
public:
    static constexpr std::string_view kClass = "scTriglkp";
    std::string_view className() const override { return kClass; }
    void describe(Describe& d) override;

    scPlayer* _scPlayer = nullptr;

    void onTriggerExit(Object& other) override;
};

// A wall the main camera would look through: inside it, Ncam stands in for Pcam.
class scCamWallTest final : public Script {
public:
    static constexpr std::string_view kClass = "scCamWallTest";
    std::string_view className() const override { return kClass; }
    void describe(Describe& d) override;

    Object* Pcam = nullptr;
    Object* Ncam = nullptr;

    void onTriggerEnter(Object& other) override;
    void onTriggerExit(Object& other) override;
};

} // namespace village
