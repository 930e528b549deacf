// Compiles every fake once, so that one no test uses yet still builds against its port.
#include "support/fakes/FakeAutoStart.h"
#include "support/fakes/FakeControllerFinder.h"
#include "support/fakes/FakeFirewallRepair.h"
#include "support/fakes/FakeHotKeyBackend.h"
#include "support/fakes/FakeLedOutput.h"
#include "support/fakes/FakePictureLoader.h"
#include "support/fakes/FakeScreenGrabber.h"
#include "support/fakes/FakeWledInfoSource.h"
