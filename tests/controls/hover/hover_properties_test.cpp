// The hover button's properties, change notices and saved settings.
#include <gtest/gtest.h>

#include <functional>

#include "hover_fixture.h"
#include "platform/vberr.h"

using namespace corvane;
using namespace corvane::test;
using platform::PropertyBag;
using platform::PropertyValue;

// A new button starts with values that differ from the defaults used for missing keys. Saving has
// to write those differences, or a reload would turn ShowFocusRect from false into true.
TEST(HoverProperties, NewButtonSavedAndLoadedKeepsItsOwnInitialValues) {
    QWidget form;
    HoverCommand fresh(&form);
    EXPECT_EQ(fresh.Caption(), "HoverCommand");
    EXPECT_FALSE(fresh.ShowFocusRect());
    EXPECT_EQ(fresh.HighlightTextColour(), 0u);
    EXPECT_EQ(fresh.BorderWidth(), 1);
    // Hook, caption font and themes belong to loading, not to construction: all three are absent
    // here and present on the loaded button below.
    EXPECT_FALSE(fresh.IsHooked());
    EXPECT_FALSE(fresh.HasCaptionFont());
    EXPECT_FALSE(fresh.HasThemes());

    PropertyBag bag;
    fresh.WriteProperties(bag);
    // These two differ from the saved defaults, so they are written; the caption is not.
    EXPECT_EQ(bag.Find("ShowFocusRect"), PropertyValue(false));
    EXPECT_EQ(bag.Find("HighlightTextColour"), PropertyValue(int32_t{0}));
    // The caption equals its saved default, so it is left out and the loaded button gets it from
    // that default.
    EXPECT_FALSE(bag.Contains("Caption"));
    EXPECT_TRUE(bag.Contains("Font"));  // always written

    HoverCommand loaded(&form);
    loaded.ReadProperties(bag);
    EXPECT_FALSE(loaded.ShowFocusRect());
    EXPECT_EQ(loaded.HighlightTextColour(), 0u);
    EXPECT_EQ(loaded.Caption(), "HoverCommand");
    EXPECT_TRUE(loaded.IsHooked());
    EXPECT_TRUE(loaded.HasCaptionFont());
    EXPECT_TRUE(loaded.HasThemes());
}

TEST(HoverProperties, MissingKeysLoadAsTheirSavedDefaults) {
    QWidget form;
    HoverCommand button(&form);
    // With an empty bag each property falls back to its saved default. ShowFocusRect and
    // HighlightTextColour thereby change from what the constructor set, false and 0.
    button.ReadProperties(PropertyBag());
    EXPECT_TRUE(button.ShowFocusRect());
    EXPECT_EQ(button.HighlightTextColour(), 0x8000000Du);
    EXPECT_EQ(button.BackColour(), 0x8000000Fu);
    EXPECT_EQ(button.DownTextColour(), 0x80000012u);
    EXPECT_EQ(button.BorderFillColour(), 255u);
    EXPECT_EQ(button.BorderDownFillColour(), 0x000586FFu);
    EXPECT_EQ(button.BorderFillTransparency(), 128);
    EXPECT_EQ(button.AlphaTransparency(), 255);
    EXPECT_EQ(button.AlignPictureV(), hcaMiddle);
    EXPECT_EQ(button.Margin(), 5);
    EXPECT_EQ(button.TextSpacing(), 3);
    EXPECT_TRUE(button.BorderPopup());
    EXPECT_TRUE(button.MoveContentsOnDown());
}

TEST(HoverProperties, SavedKeysNamesTypesAndOrder) {
    QWidget form;
    HoverCommand button(&form);
    button.setCaption("Go");
    button.setAlphaTransparency(100);
    button.setBorderPopup(false);
    button.setAlignPictureH(hcaRight);
    button.setAlignPictureV(hcaTop);
    button.setBorderFillTransparency(7);
    button.setBackColour(0x00112233);
    // This call and the next set the saved defaults, which differ from the constructor's values.
    // Both keys must therefore be missing from the bag below.
    button.setShowFocusRect(true);
    button.setHighlightTextColour(0x8000000D);
    PropertyBag bag;
    button.WriteProperties(bag);
    // The keys come in the fixed order of WriteProperties, not that of the setter calls:
    // BackColour was set after BorderFillTransparency but is saved before it.
    EXPECT_EQ(bag.Names(),
              (std::vector<std::string>{"Caption", "Popup", "AlignPicH", "AlignPicV", "BackColour",
                                        "Font", "TransparentCtl", "BorderFillTransparency"}));
    // Stored types are part of the format: text as a string, both transparencies as single bytes,
    // flags as bool, and enums and colours as 32-bit integers.
    EXPECT_EQ(bag.Find("Caption"), PropertyValue(std::string("Go")));
    EXPECT_EQ(bag.Find("TransparentCtl"), PropertyValue(uint8_t{100}));
    EXPECT_EQ(bag.Find("BorderFillTransparency"), PropertyValue(uint8_t{7}));
    EXPECT_EQ(bag.Find("Popup"), PropertyValue(false));
    EXPECT_EQ(bag.Find("AlignPicH"), PropertyValue(int32_t{hcaRight}));
    EXPECT_EQ(bag.Find("BackColour"), PropertyValue(int32_t{0x00112233}));

    HoverCommand copy(&form);
    // Some keys differ from the property names, such as TransparentCtl for AlphaTransparency and
    // Popup for BorderPopup; reading back shows that both directions use the same ones.
    copy.ReadProperties(bag);
    EXPECT_EQ(copy.AlphaTransparency(), 100);
    EXPECT_FALSE(copy.BorderPopup());
    EXPECT_EQ(copy.AlignPictureH(), hcaRight);
    EXPECT_EQ(copy.AlignPictureV(), hcaTop);
    EXPECT_EQ(copy.BackColour(), 0x00112233u);
}

TEST(HoverProperties, CaptionSetsTheAccessKeyAndIgnoresItsOwnText) {
    HoverForm f;
    EventLog log(f.button);
    // A new button already has this text, so the call must end before any notice or repaint.
    f.button->setCaption("HoverCommand");
    EXPECT_TRUE(log.entries.empty());
    EXPECT_EQ(log.paints, 0);

    // The rows run on one button and depend on their order: "Open" keeps the 'c' set by "&Close",
    // and "Tail&" keeps the 'e' from "Save && &Exit".
    struct Case {
        const char* caption;
        char key;
    } cases[] = {
        {"&Close", 'c'},         // lower-cased
        {"Open", 'c'},           // no ampersand keeps the key
        {"Save && &Exit", 'e'},  // "&&" is a shown ampersand, not a key
        {"Tail&", 'e'},          // nothing after the ampersand
    };
    for (const Case& c : cases) {
        f.button->setCaption(c.caption);
        EXPECT_EQ(f.button->AccessKey(), c.key) << c.caption;
    }
    // One notice for each of the four captions, including those that leave the access key alone.
    EXPECT_EQ(log.Only("Changed Caption").size(), 4u);
}

TEST(HoverProperties, BorderStyleChangesOnlyWhenDifferentAndRefusesUnknownValues) {
    HoverForm f;
    EventLog log(f.button);
    // Thin is the initial style, so setting it again changes nothing.
    f.button->setBorderStyle(hcsThinBorder);
    EXPECT_TRUE(log.entries.empty());
    EXPECT_EQ(log.paints, 0);

    // Each style differs from the one before it, so each of the four calls has to notify. The
    // unnamed value 0 is accepted too and has no width.
    const std::pair<hcBorderStyle, int32_t> widths[] = {
        {hcsFlatBorder, 0}, {hcsThickBorder, 2}, {hcsThinBorder, 1}, {hcBorderStyle(0), 0}};
    for (auto [style, width] : widths) {
        f.button->setBorderStyle(style);
        EXPECT_EQ(f.button->BorderWidth(), width) << style;
    }
    EXPECT_EQ(log.Only("Changed BorderStyle").size(), 4u);
    try {
        f.button->setBorderStyle(hcBorderStyle(7));
        // Reached just when nothing was thrown, so silent acceptance fails the test.
        FAIL() << "accepted 7";
    } catch (const VBError& e) {
        EXPECT_EQ(e.Number, vberr::InvalidPropertyValue);
    }
    // The refused value leaves the last accepted style in place.
    EXPECT_EQ(f.button->BorderStyle(), hcBorderStyle(0));
}

TEST(HoverProperties, SettersNotifyUnderTheirSavedKeysAndSomeDoNotRepaint) {
    HoverForm f;
    EventLog log(f.button);
    // The key is the name under which the property is saved, and the notice must use it even where
    // the property is called something else.
    struct Case {
        std::function<void()> set;
        const char* key;
        bool repaints;
    } cases[] = {
        {[&] { f.button->setAlphaTransparency(10); }, "TransparentCtl", true},
        {[&] { f.button->setBorderPopup(false); }, "Popup", true},
        {[&] { f.button->setAlignPictureH(hcaCentre); }, "AlignPicH", true},
        {[&] { f.button->setAlignPictureV(hcaBottom); }, "AlignPicV", true},
        {[&] { f.button->setOLEDropMode(odmManual); }, "OleDropMode", false},
        {[&] { f.button->setDownTextColour(0xFF); }, "DownTextColour", false},
        {[&] { f.button->setHighlightText(true); }, "HighlightText", false},
        {[&] { f.button->setStyle(hcCheckbox); }, "Style", false},
        {[&] { f.button->setBorderColour(0xFF00); }, "BorderColour", true},
        {[&] { f.button->setXPThemed(true); }, "XPThemed", true},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so the comparison below demands exactly one notice from exactly
        // one setter.
        log.entries.clear();
        log.paints = 0;
        c.set();
        EXPECT_EQ(log.entries, std::vector<std::string>{std::string("Changed ") + c.key});
        EXPECT_EQ(log.paints, c.repaints ? 1 : 0) << c.key;
    }
    // Holds because the manual drop mode set in the table above is passed on to the widget.
    EXPECT_TRUE(f.button->acceptDrops());
}

TEST(HoverProperties, ValueFromCodeRepaintsAndLeavesTheOptionGroupAlone) {
    HoverForm f;
    // The form owns this button as its child and deletes it, so the plain pointer needs no
    // cleanup.
    auto* other = new HoverCommand(f.form.get());
    other->setStyle(hcOption);
    other->setValue(true);
    f.button->setStyle(hcOption);
    // Attached after the setup, so the log holds just what the next setValue causes.
    EventLog log(f.button);
    f.button->setValue(true);
    // Both options are now set at once: a value assigned in code doesn't clear the other members
    // of the group.
    EXPECT_TRUE(other->Value());
    EXPECT_EQ(log.paints, 1);
    // The assignment repaints but raises no event, so code that sets Value can't trigger its own
    // handlers.
    EXPECT_TRUE(log.Names().empty());
}

TEST(HoverProperties, EnabledDrivesTheWindowAndLoadingPaintsOnceAtTheEnd) {
    HoverForm f;
    f.button->setEnabled(false);
    EXPECT_FALSE(f.button->isEnabled());

    PropertyBag bag;
    f.button->WriteProperties(bag);
    HoverCommand copy(f.form.get());
    // Done before the log is attached, so a repaint caused by resizing can't be counted as one
    // from loading.
    copy.resize(80, 20);
    EventLog log(&copy);
    copy.ReadProperties(bag);
    EXPECT_EQ(log.paints, 1);  // the setters' repaints are skipped while loading
    EXPECT_FALSE(copy.Enabled());
    // The stored Enabled has to reach the Qt widget as well as the property, or the button would
    // still take input.
    EXPECT_FALSE(copy.isEnabled());
}
