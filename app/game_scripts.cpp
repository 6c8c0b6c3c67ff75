/*
 * Builds the registry of the game's script classes, one add call for each, and returns it by
 * value, so each caller holds its own. A new script class needs both its include and its add call
 * here before a scene file may name it.
 */
#include "app/game_scripts.h"

#include "ambient/scOther.h"
#include "ambient/scRo.h"
#include "ambient/scZumi.h"
#include "menu/MyketReview.h"
#include "menu/scMenu.h"
#include "menu/scScene1.h"
#include "menu/scSound.h"
#include "player/action_volumes.h"
#include "player/place_triggers.h"
#include "player/scBag.h"
#include "player/scFrontTest.h"
#include "player/scPlayer.h"
#include "race/scOnline.h"
#include "state/scSave.h"

namespace village {

ScriptRegistry gameScripts() {
    ScriptRegistry r;
    r.add<scPlayer>();
    r.add<scFrontTest>();
    r.add<scTrigNameTake>();
    r.add<scUpfalake>();
    r.add<scTrigJak>();
    r.add<scTrigMap>();
    r.add<scTrigSec>();
    r.add<scTrigPlayerStartVoice>();
    r.add<scGateTrig>();
    r.add<scTriglkp>();
    r.add<scCamWallTest>();
    r.add<scOnline>();
    r.add<scBag>();
    r.add<scMenu>();
    r.add<scSave>();
    r.add<scScene1>();
    r.add<MyketReview>();
    r.add<scOther>();
    r.add<scRo>();
    r.add<scZumi>();
    r.add<scSound>();
    return r;
}

} // namespace village
