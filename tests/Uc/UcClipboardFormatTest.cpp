/*
 * Exercises three separate helpers: the wide-text clipboard, string properties reached by name
 * through Qt's meta-object system, and the checks on format strings. The clipboard test works on
 * the application's one shared clipboard, so its steps build on each other: text set through the
 * wrapper, then raw ANSI data, then nothing. The format tests first pin down the canonical form,
 * in which specifiers carry argument indexes, and then the comparison of two formats by index and
 * type.
 */
#include "Components/Uc/UcClipBrd.h"
#include "Components/Uc/UcFormatStrings.h"
#include "Components/Uc/UcSysUtils.h"
#include "Components/Uc/UcWideStrProps.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <gtest/gtest.h>

TEST(UcClipboard, WideTextAndAnsiForm)
{
    UcClipboard().SetAsWideText(u"\u0416 caf\u00e9");
    EXPECT_EQ(UcClipboard().GetAsWideText(), u"\u0416 caf\u00e9");
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // The Cyrillic letter has no ANSI byte and becomes a question mark, while the accented e
    // becomes the single byte E9.
    EXPECT_EQ(data->data(QString::fromLatin1(UcAnsiTextMimeType())), QByteArray("? caf\xE9"));

    // Only the ANSI form present: it is read through the ANSI code page.
    auto *ansiOnly = new QMimeData;
    ansiOnly->setData(QString::fromLatin1(UcAnsiTextMimeType()), QByteArray("\x80 5"));
    // The clipboard takes ownership of the mime data, so the test must not delete it.
    QGuiApplication::clipboard()->setMimeData(ansiOnly);
    EXPECT_EQ(UcClipboard().GetAsWideText(), u"\u20ac 5");
    QGuiApplication::clipboard()->clear();
    EXPECT_EQ(UcClipboard().GetAsWideText(), u"");
}

TEST(UcProperties, WideStringPropertiesByMetaObject)
{
    QLabel label;
    SetWideStrProp(&label, "text", u"\U0001F600\u4e2d");
    EXPECT_EQ(label.text(), QString::fromUtf16(u"\U0001F600\u4e2d"));
    EXPECT_EQ(GetWideStrProp(&label, "text"), u"\U0001F600\u4e2d");
    EXPECT_THROW(GetWideStrProp(&label, "noSuchProperty"), EUcGeneralError);
}

TEST(UcFormatChecks, CanonicalForms)
{
    // Plain specifiers are numbered in order once there are several; a lone one stays unnumbered.
    // A percent sign that starts no specifier is kept as it is.
    const std::pair<WideString, WideString> cases[] = {
        {u"%s", u"%s"},
        {u"%0:s %1:d", u"%0:s %1:d"},
        {u"%s %d", u"%0:s %1:d"},
        {u"%s %0:s", u"%0:s %0:s"},
        {u"100%", u"100%"},
        {u"%%", u"%%"},
        {u"% d", u"% d"},
        {u"a %-5.2f b %x", u"a %0:-5.2f b %1:x"},
    };
    for (const auto &[format, canonical] : cases)
        EXPECT_EQ(GetCanonicalFormatStr(format), canonical);
    try {
        GetCanonicalFormatStr(u"%1234567d");
        FAIL();
    } catch (const EUcGeneralError &e) {
        EXPECT_STREQ(e.what(), "Invalid Format Specifier: %1234567d");
    }
    for (const WideString &bad : {WideString(u"%:"), WideString(u"%0:"), WideString(u"%q"), WideString(u"%5")})
        EXPECT_THROW(GetCanonicalFormatStr(bad), EUcGeneralError);
    EXPECT_EQ(GetCanonicalFormatStr(u"%"), u"%");
}

TEST(UcFormatChecks, ComparingFormats)
{
    // Arguments are matched by index, so a translation may reorder them.
    EXPECT_NO_THROW(CompareFormatStrings(u"%s %d", u"%1:d %0:s"));
    EXPECT_NO_THROW(CompareFormatStrings(u"Exporting %s", u"\u042d\u043a\u0441\u043f\u043e\u0440\u0442 %s"));
    try {
        CompareFormatStrings(u"%s", u"%d");
        FAIL();
    } catch (const EUcGeneralError &e) {
        EXPECT_STREQ(e.what(), "Argument types for index 0 do not match. (%0:s <> %0:d)");
    }
    try {
        CompareFormatStrings(u"%s", u"%s %s");
        FAIL();
    } catch (const EUcGeneralError &e) {
        EXPECT_STREQ(e.what(), "Number of format specifiers do not match.");
    }
    EXPECT_THROW(CompareFormatStrings(u"%s %0:d", u"%s"), EUcGeneralError);
    // A width taken from the arguments is an integer argument of its own.
    EXPECT_NO_THROW(CompareFormatStrings(u"%*d", u"%d %d"));
    EXPECT_THROW(CompareFormatStrings(u"%*d", u"%d"), EUcGeneralError);
    EXPECT_THROW(CompareFormatStrings(u"%*s", u"%s %s"), EUcGeneralError);
    // Width, precision and value take arguments 0, 1 and 2 in that order.
    EXPECT_NO_THROW(CompareFormatStrings(u"%-*.*f", u"%d %d %f"));
}
