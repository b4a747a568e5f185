// Tests of the support contact details: the window's OK and Cancel, what it stores and deletes,
// the completeness rule, and the details text.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "common/RegistryHelpers.h"
#include "platform/msgbox.h"
#include "platform/registry.h"
#include "support/SupportContactDetails.h"
#include "support/frmSupportPersonalDetails.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

using platform::HKEY_LOCAL_MACHINE;

// A missing value reads back as kNotSetMarker, so the tests check a deleted field by comparing
// with the marker. A value that holds the marker text itself looks the same.
std::string Stored(const char* name) {
    return GetRegString(HKEY_LOCAL_MACHINE, kSupportRegKey, name, kNotSetMarker);
}

void Store(const char* name, const std::string& text) {
    SaveRegString(HKEY_LOCAL_MACHINE, kSupportRegKey, name, text, "");
}

// Fills the widgets and leaves the registry alone; what is typed gets there when OK is clicked.
// The parameters follow the order of the details text: name, company, address, e-mail, telephone.
void Fill(frmSupportPersonalDetails& w, const char* name, const char* company, const char* address,
          const char* email, const char* phone) {
    w.txtContactName->setText(name);
    w.txtCompany->setText(company);
    w.txtAddress->setPlainText(address);
    w.txtEmail->setText(email);
    w.txtTelephone->setText(phone);
}

const char* const kIncomplete =
    "You must enter your name or your company name\r\nand either an email or snail mail "
    "address.";

TEST(SupportPersonalDetails, OkStoresFilledFieldsDeletesEmptyOnesAndClosesOnlyWhenComplete) {
    struct Case {
        const char* name;
        const char* company;
        const char* address;
        const char* email;
        const char* phone;
        bool closes;
    };
    // Complete means a name or a company, together with an e-mail or a postal address. The second
    // row passes on name and e-mail, the third on company and address.
    const Case cases[] = {
        {"", "", "", "", "", false},
        {"Ann Smith", "", "", "ann@example.com", "", true},
        {"", "Radio One", "1 High St", "", "", true},
        {"Ann Smith", "", "", "", "", false},  // no e-mail and no address
        {"", "", "", "", "0123 456", false},   // the telephone never counts
    };
    for (const Case& c : cases) {
        test::ScopedSettingsFolder settings;
        for (const char* value : kContactValueNames) {
            // With "old" in place first, an empty field that later reads as the marker shows that
            // OK removed the earlier value instead of leaving it.
            Store(value, "old");
        }
        // Must exist before the click, because an incomplete row raises its message while the
        // click is handled.
        MsgBoxRecorder boxes;
        frmSupportPersonalDetails w;
        w.show();
        Fill(w, c.name, c.company, c.address, c.email, c.phone);
        w.cmdOK->click();
        EXPECT_EQ(w.isVisible(), !c.closes) << c.name << c.company << c.phone;
        EXPECT_EQ(w.result() == QDialog::Accepted, c.closes);
        if (c.closes) {
            EXPECT_TRUE(boxes.boxes().empty());
        } else {
            // ASSERT, not EXPECT, because the next lines index the first box.
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].prompt, kIncomplete);
            EXPECT_EQ(boxes.boxes()[0].style, mb::Information);
        }
        // Paired by index with kContactValueNames, so both must keep the same order. The check
        // runs for refused rows too: "Ann Smith" alone is stored although the window stays open.
        const char* typed[] = {c.name, c.company, c.address, c.email, c.phone};
        for (size_t i = 0; i < kContactValueNames.size(); ++i) {
            EXPECT_EQ(Stored(kContactValueNames[i]), *typed[i] ? typed[i] : kNotSetMarker)
                << kContactValueNames[i];
        }
    }
}

TEST(SupportPersonalDetails, FieldsLoadFromTheRegistryAndCancelWritesNothing) {
    test::ScopedSettingsFolder settings;
    Store("Fullname", kNotSetMarker);  // counts as not set, shown as it is
    Store("Address", "1 High St\r\nTown");
    Store("Email", "a@b.example");
    // An address and an e-mail are stored, but the name is the marker and no company was written,
    // so the name half of the rule fails.
    EXPECT_TRUE(ContactInfoIncomplete());
    frmSupportPersonalDetails w;
    EXPECT_TRUE(w.InfoIncomplete());
    EXPECT_EQ(w.txtContactName->text(), kNotSetMarker);
    // The stored CR LF becomes one line break in the editor, which hands its lines back separated
    // by \n.
    EXPECT_EQ(w.txtAddress->toPlainText(), "1 High St\nTown");
    w.show();
    // One field is changed and one emptied, so Cancel would be caught either writing a value or
    // deleting one.
    w.txtContactName->setText("Changed");
    w.txtEmail->clear();
    w.cmdCancel->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(Stored("Fullname"), kNotSetMarker);
    EXPECT_EQ(Stored("Email"), "a@b.example");
}

TEST(SupportPersonalDetails, DetailsTextFollowsTheFieldsAndAddressesKeepTheirLines) {
    test::ScopedSettingsFolder settings;
    Store("Fullname", "In the registry");
    frmSupportPersonalDetails w;
    // Each of the five fields ends in CR LF even when empty, so one filled line is followed by
    // four blank ones.
    EXPECT_EQ(w.GetDetailsString(), "In the registry\r\n\r\n\r\n\r\n\r\n");
    Fill(w, "Ann", "", "1 High St\nTown", "ann@example.com", "");
    EXPECT_EQ(w.GetDetailsString(), "Ann\r\n\r\n1 High St\r\nTown\r\nann@example.com\r\n\r\n");
    MsgBoxRecorder boxes;
    w.show();
    w.cmdOK->click();
    // The \n of the editor goes back to CR LF on saving, the reverse of what loading does.
    EXPECT_EQ(Stored("Address"), "1 High St\r\nTown");
    EXPECT_FALSE(ContactInfoIncomplete());
}

TEST(SupportContactDetails, EmailAddressesOfTheUsualForm) {
    for (const char* good : {"ann@example.com", "a.b+c@mail.example.co.uk"}) {
        EXPECT_TRUE(IsValidEmailAddress(good)) << good;
    }
    // Covers a missing part on either side of the @, a domain without a dot, blanks on both sides,
    // a second @ and the marker, which an unset value reads as.
    for (const char* bad : {"", "ann", "@example.com", "ann@", "ann@example", "a b@example.com",
                            "a@b@example.com", "ann@exa mple.com", kNotSetMarker}) {
        EXPECT_FALSE(IsValidEmailAddress(bad)) << bad;
    }
}

}  // namespace
}  // namespace corvane
