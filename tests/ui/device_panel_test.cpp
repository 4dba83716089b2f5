/*
 * Checks how the device panel's two sections fold: a table of header clicks drives a bare
 * SectionFold given a panel height in twips, and a real DevicePanel built from painted image lists
 * shows which sections startState opens for a tall and a short panel, the header tags, and where
 * the parameter header sits.
 */
#include "ui/device_panel.h"

#include <gtest/gtest.h>

#include <QToolButton>

#include "qt_app.h"
#include "ui/icons.h"
#include "ui/twips.h"

namespace lasmira {
namespace {

// Twips: control section 3495 open, parameters 3180 open, 300 closed, 100 apart.
TEST(DevicePanelFolding, headerClicksKeepAtLeastOneSectionOpen) {
    // One header click: the fold before, which header is clicked, the panel height in twips handed
    // to the click, and the fold expected after.
    struct Case {
        const char* what;
        bool controlOpen, paramsOpen;
        bool clickControl;  // else the parameter header
        int panelTw;
        bool controlAfter, paramsAfter;
    };
    const Case cases[] = {
        {"open control closes and opens parameters", true, false, true, 9000, false, true},
        {"closed control opens; both fit", false, true, true, 9000, true, true},
        {"closed control opens; parameters below the panel close", false, true, true, 6000, true, false},
        {"closed parameters open; both fit", true, false, false, 9000, true, true},
        {"closed parameters open below the panel; control closes", true, false, false, 6000, false, true},
        {"open parameters close while control is open", true, true, false, 9000, true, false},
        {"open parameters alone act as the control header", false, true, false, 6000, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh SectionFold with only its two flags set, so no case
        // depends on the one before.
        SectionFold f;
        f.controlOpen = c.controlOpen;
        f.paramsOpen = c.paramsOpen;
        if (c.clickControl)
            f.clickControl(c.panelTw);
        else
            f.clickParams(c.panelTw);
        EXPECT_EQ(f.controlOpen, c.controlAfter);
        EXPECT_EQ(f.paramsOpen, c.paramsAfter);
    }
}

TEST(DevicePanelFolding, startStateOpensBothWhenTheyFitElseTheControlSection) {
    test::testApp();
    ImageLists images;
    paintImageLists(images);
    DevicePanel panel(images, 96);
    // 8000 twips holds both open sections (3495 + 100 + 3180 = 6775), so both open; at 5000 they
    // no longer fit and only the control section opens.
    panel.resize(260, twipsToPixels(8000, 96));
    panel.startState();
    EXPECT_TRUE(panel.fold().controlOpen);
    EXPECT_TRUE(panel.fold().paramsOpen);
    EXPECT_EQ(panel.paramsHeader()->property("tag").toString(), QStringLiteral("T"));

    panel.resize(260, twipsToPixels(5000, 96));
    panel.startState();
    EXPECT_TRUE(panel.fold().controlOpen);
    EXPECT_FALSE(panel.fold().paramsOpen);
    EXPECT_EQ(panel.controlHeader()->property("tag").toString(), QStringLiteral("T"));
    EXPECT_EQ(panel.paramsHeader()->property("tag").toString(), QStringLiteral("B"));
    // The parameter header sits 100 twips below the control section.
    EXPECT_EQ(panel.paramsHeader()->y(), twipsToPixels(3495 + 100, 96));
}

}  // namespace
}  // namespace lasmira
