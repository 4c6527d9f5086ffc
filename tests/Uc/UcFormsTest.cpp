#include "Components/Uc/UcClasses.h"
#include "Components/Uc/UcFiler.h"
#include "Components/Uc/UcForms.h"
#include "Components/Uc/UcSysUtils.h"

#include <gtest/gtest.h>

namespace {

// Lets a test throw the native window away and make it again.
class RecreatableForm : public TUcForm {
public:
    void Recreate()
    {
        destroy();
        create();
    }
};

} // namespace

TEST(UcForm, WideCaptionIsKeptAndEqualCaptionIsSilent)
{
    RecreatableForm form;
    int changes = 0;
    QObject::connect(&form, &TUcForm::CaptionChanged, [&] { ++changes; });
    const WideString caption = u"\u89e3\u538b\u7f29 #3 \U0001F4BE";
    form.SetCaption(caption);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(form.GetCaption(), caption);
    EXPECT_EQ(form.windowTitle(), WideToQString(caption));
    form.SetCaption(caption);
    EXPECT_EQ(changes, 1);
    form.SetCaption(u"Saving...");
    EXPECT_EQ(changes, 2);

    // The caption survives the window being made again.
    form.SetCaption(caption);
    form.show();
    form.Recreate();
    EXPECT_EQ(form.windowTitle(), WideToQString(caption));
    EXPECT_EQ(form.GetCaption(), caption);

    form.SetHint(u"Short|Long hint");
    EXPECT_EQ(form.toolTip(), QStringLiteral("Short"));
    EXPECT_EQ(form.GetHint(), u"Short|Long hint");
}

TEST(UcForm, StoredCaptionKeepsItsWideText)
{
    TUcForm form;
    form.SetCaption(u"\u041f\u0440\u043e\u0433\u0440\u0435\u0441\u0441");
    TMemoryStream stream;
    TUcWriter writer(stream);
    writer.WriteProperties(&form, [&](TUcFiler &f) { form.DefineProperties(f); });
    stream.SetPosition(0);
    TUcForm back;
    QObject owner;
    TUcReader reader(stream);
    reader.Owner = &owner;
    reader.ReadProperties(&back, [&](TUcFiler &f) { back.DefineProperties(f); });
    EXPECT_EQ(back.GetCaption(), form.GetCaption());
}

TEST(UcForm, ApplicationTitleAndExeName)
{
    UcApplication().SetTitle(u"Quorvel \u0416");
    EXPECT_EQ(UcApplication().GetTitle(), u"Quorvel \u0416");
    EXPECT_EQ(UcApplication().GetExeName(), WideGetModuleFileName(nullptr));
    UcApplication().SetHint(u"x");
    EXPECT_EQ(UcApplication().GetHint(), u"x");
}
