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
    if (!Panel.mname)
        return;
    const TTickerDisplay d =
        SectionTitleDisplay(text, Settings.mnameTextColor1, Settings.mnameTextColor2, Settings.mnameTextColor3, Settings.mnameTextColor4);
    Panel.mname->setToolTip(QString::fromStdString(d.Hint));
    Panel.mname->SetText(QString::fromStdString(d.Text));
    Panel.mname->update();
    Panel.mname->SetActive(true);
    LoadTickerDirection();
}

// The ticker's texts are UTF-8 (SectionTickerText).
// Shows a text standing still on the ticker: a section's name for a moment (Timer3 then brings
// back the section title and the configured direction), or the text in place when the direction
// "None" is chosen.
void TKIVForm::SetTickerText(const std::string &text)
{
    if (!Panel.mname)
        return;
    Panel.mname->Direction = tdNone;
    Panel.mname->SetText(QString::fromStdString(text));
    Panel.mname->update();
}

void TKIVForm::SetMessageCaption(const std::string &text)
{
    View.FMessageCaption = text;
    if (Panel.message)
        Panel.message->SetCaption(QString::fromStdString(text));
}

void TKIVForm::Timer3Timer()
{
    if (View.Timer3)
        View.Timer3->stop();
    ShowSectionTitle(View.FSectionTickerText);
}
