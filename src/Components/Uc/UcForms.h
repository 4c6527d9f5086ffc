#pragma once
// The Unicode form: a dialog window whose caption and hint are wide text, kept exactly as set,
// and the application's wide title, hint and program name.
#include "Components/Uc/UcSystem.h"

#include <QDialog>
#include <QString>

class TUcFiler;

class TUcForm : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ CaptionText WRITE SetCaptionText)
    Q_PROPERTY(QString Hint READ HintText WRITE SetHintText)

public:
    explicit TUcForm(QWidget *owner = nullptr);

    // Sets the window caption; setting the caption it already has changes nothing.
    void SetCaption(const WideString &caption);
    WideString GetCaption() const { return FCaption; }
    void SetHint(const WideString &hint);
    WideString GetHint() const { return FHint; }

    // The form's stored properties: the base ones, then the wide-text companions.
    virtual void DefineProperties(TUcFiler &filer);

signals:
    void CaptionChanged();

private:
    QString CaptionText() const { return WideToQString(FCaption); }
    void SetCaptionText(const QString &text) { SetCaption(QStringToWide(text)); }
    QString HintText() const { return WideToQString(FHint); }
    void SetHintText(const QString &text) { SetHint(QStringToWide(text)); }

    WideString FCaption;
    WideString FHint;
};

// The application's wide title (its display name), hint and program file name.
class TUcApplication {
public:
    WideString GetTitle() const;
    void SetTitle(const WideString &title);
    WideString GetHint() const { return FHint; }
    void SetHint(const WideString &hint) { FHint = hint; }
    WideString GetExeName() const;

private:
    WideString FHint;
    WideString FTitle;
};

TUcApplication &UcApplication();
