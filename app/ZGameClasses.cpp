#include "app/ZGameClasses.h"

#include "characters/ZObjGuard.h"
#include "characters/ZObjLara.h"
#include "characters/ZObjNPC.h"
#include "characters/ZObjPlayer.h"
#include "net/ZObjMultiUser.h"
#include "net/ZObjNetParser.h"
#include "objects/ZObjCamera.h"
#include "objects/ZObjEventArea.h"
#include "objects/ZObjFlash.h"
#include "objects/ZObjGas.h"
#include "objects/ZObjLumStick.h"
#include "objects/ZObjMovie.h"
#include "objects/ZObjParticle.h"
#include "objects/ZObjSchool.h"
#include "objects/ZObjScriptTimer.h"
#include "objects/ZObjSoundManager.h"
#include "objects/ZObjStaticBody.h"
#include "objects/ZObjWallClock.h"
#include "objects/ZObjWallPaper.h"
#include "objects/ZTune.h"
#include "script/ZScriptParser.h"
#include "ui/ZObjBag.h"
#include "ui/ZObjCaption.h"
#include "ui/ZObjChatBox.h"
#include "ui/ZObjCompass.h"
#include "ui/ZObjConsole.h"
#include "ui/ZObjDaily.h"
#include "ui/ZObjHandphone.h"
#include "ui/ZObjHud.h"
#include "ui/ZObjPanel.h"
#include "ui/ZObjPuzzle.h"
#include "ui/ZObjTitle.h"

namespace {

template <typename T> ZObjBase* Make() {
    return new T();
}

} // namespace

// One line a class; the order is the registration order and must not change.
const ZGameClass kGameClasses[kGameClassCount] = {
    {"ZScriptParser", &Make<ZScriptParser>},       // 1 script interpreter
    {"ZTune", &Make<ZTune>},                       // 2 sound-playing object
    {"ZObjPlayer", &Make<ZObjPlayer>},             // 3 the player
    {"ZObjSchool", &Make<ZObjSchool>},             // 4 level object: map, floors, waypoints
    {"ZObjWallPaper", &Make<ZObjWallPaper>},       // 5 wall-paper effect
    {"ZObjConsole", &Make<ZObjConsole>},           // 6 console
    {"ZObjChatBox", &Make<ZObjChatBox>},           // 7 chat box
    {"ZObjNetParser", &Make<ZObjNetParser>},       // 8 network message parser
    {"ZObjGuard", &Make<ZObjGuard>},               // 9 the guard
    {"ZObjSoundManager", &Make<ZObjSoundManager>}, // 10 sound manager
    {"ZObjParticle", &Make<ZObjParticle>},         // 11 particle effect
    {"ZObjStaticBody", &Make<ZObjStaticBody>},     // 12 static body
    {"ZObjTitle", &Make<ZObjTitle>},              // 13 title and menu screens
    {"ZObjCaption", &Make<ZObjCaption>},           // 14 captions
    {"ZObjLara", &Make<ZObjLara>},                 // 15 key-steered test character
    {"ZObjFlash", &Make<ZObjFlash>},               // 16 flash effect
    {"ZObjCamera", &Make<ZObjCamera>},           // 17 camera (its prototype gets the scene's view)
    {"ZObjMultiUser", &Make<ZObjMultiUser>},    // 18 remote player
    {"ZObjScriptTimer", &Make<ZObjScriptTimer>}, // 19 script timer
    {"ZObjMovie", &Make<ZObjMovie>},             // 20 movie playback
    {"ZObjLumStick", &Make<ZObjLumStick>},       // 21 light stick
    {"ZObjEventArea", &Make<ZObjEventArea>},     // 22 event area
    {"ZObjDaily", &Make<ZObjDaily>},             // 23 diary
    {"ZObjWallClock", &Make<ZObjWallClock>},     // 24 wall clock
    {"ZObjNPC", &Make<ZObjNPC>},                 // 25 non-player character
    {"ZObjGas", &Make<ZObjGas>},                 // 26 gas effect
    {"ZObjPanel", &Make<ZObjPanel>},             // 27 panel
    {"ZObjBag", &Make<ZObjBag>},                 // 28 inventory bag
    {"ZObjCompass", &Make<ZObjCompass>},         // 29 compass
    {"ZObjHandphone", &Make<ZObjHandphone>},     // 30 mobile phone
    {"ZObjPuzzle", &Make<ZObjPuzzle>},           // 31 puzzle
    {"ZObjHud", &Make<ZObjHud>},                 // 32 heads-up display, made by the player
};
