// The current section of the main window: navigation and the ticker.
#include "app/KIVMainForm.h"

#include "recorder/Transport.h"
#include "skins/Marquee.h"
#include "skins/ProControls.h"

#include <QTimer>

void TKIVForm::NextSection() { GoToSection(Doc().FMessageNumber + 1); }
void TKIVForm::PreviousSection() { GoToSection(Doc().FMessageNumber - 1); }

void TKIVForm::GoToSection(int n)
{
    // A switch to another section first keeps the notes safe in their working files.
    if (n != Doc().FMessageNumber && n >= 1 && n <= Doc().FSectionCount)
        SaveNotes();
    ApplyTransportSettings();
    TheTransport().GoToSection(n);
}

void TKIVForm::ShowSectionTitle(const std::string &text)
{
    if (!mname)
        return;
    const TTickerDisplay d =
        SectionTitleDisplay(text, mnameTextColor1, mnameTextColor2, mnameTextColor3, mnameTextColor4);
    mname->setToolTip(QString::fromLatin1(d.Hint.data(), static_cast<int>(d.Hint.size())));
    mname->SetText(QString::fromLatin1(d.Text.data(), static_cast<int>(d.Text.size())));
    mname->update();
    mname->SetActive(true);
    LoadTickerDirection();
}

void TKIVForm::SetTickerText(const std::string &text)
{
    FTickerText = text;
    ShowSectionTitle(text);
}

void TKIVForm::SetMessageCaption(const std::string &text)
{
    FMessageCaption = text;
    if (message)
        message->SetCaption(QString::fromStdString(text));
}

void TKIVForm::Timer3Timer()
{
    if (Timer3)
        Timer3->stop();
    ShowSectionTitle(FSectionTickerText);
}
