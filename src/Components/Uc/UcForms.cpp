#include "Components/Uc/UcForms.h"
#include "Components/Uc/UcClasses.h"

#include <QGuiApplication>

TUcForm::TUcForm(QWidget *owner) : QDialog(owner) {}

void TUcForm::SetCaption(const WideString &caption)
{
    if (caption == FCaption && windowTitle() == WideToQString(caption))
        return;
    FCaption = caption;
    setWindowTitle(WideToQString(caption));
    emit CaptionChanged();
}

void TUcForm::SetHint(const WideString &hint)
{
    if (hint == FHint)
        return;
    FHint = hint;
    // The short part (before "|") is what a tooltip shows.
    const size_t bar = hint.find(u'|');
    setToolTip(WideToQString(bar == WideString::npos ? hint : hint.substr(0, bar)));
}

void TUcForm::DefineProperties(TUcFiler &filer) { UcPersistent_AfterInherited_DefineProperties(filer, this); }

WideString TUcApplication::GetTitle() const
{
    if (QGuiApplication::instance())
        return QStringToWide(QGuiApplication::applicationDisplayName());
    return FTitle;
}

void TUcApplication::SetTitle(const WideString &title)
{
    FTitle = title;
    if (QGuiApplication::instance())
        QGuiApplication::setApplicationDisplayName(WideToQString(title));
}

WideString TUcApplication::GetExeName() const { return WideParamStr(0); }

TUcApplication &UcApplication()
{
    static TUcApplication application;
    return application;
}
