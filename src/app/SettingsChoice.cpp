/*
 * Converts between the stored settings and the values the settings dialog edits, and checks those
 * values. A check returns nothing when the value is accepted and a field with a message when it is
 * refused. CheckUserURL judges the link as UserURLFromText rewrites it, but the rewritten link is
 * not handed back, so the caller's text stays as typed.
 */
#include "app/SettingsChoice.h"

#include "app/MvBrowseWeb.h"
#include "base/SysUtils.h"

TEditedFont EditedFontOf(const TMainSettings &settings)
{
    // The values must stand in the member order of TEditedFont. The style is reached through a
    // dereference, so it has to exist before either font function is called.
    return {settings.FDefaultFontName, settings.FDefaultFontSize, *settings.FDefaultFontStyle, settings.FDefaultFontCharset,
            settings.FDefaultFontColor};
}

void StoreEditedFont(const TEditedFont &font, TMainSettings &settings)
{
    settings.FDefaultFontName = font.Name;
    settings.FDefaultFontSize = font.Size;
    *settings.FDefaultFontStyle = font.Style;
    settings.FDefaultFontCharset = font.Charset;
    settings.FDefaultFontColor = font.Color;
}

TSettingsDefaults SettingsDefaults()
{
    TSettingsDefaults defaults;
    defaults.UserURL = DefaultUserURL;
    return defaults;
}

// "250" gives step 100 and Text "100"; "-3" and "abc" give step 10 and Text "10"; "42" gives 42
// and leaves Text unset.
TWheelStep WheelStepFromText(const std::string &text)
{
    TWheelStep result;
    result.Step = StrToIntDef(Trim(text), 10);
    if (result.Step > 100) {
        result.Step = 100;
        result.Text = "100";
    }
    if (result.Step <= 0)
        result.Step = 10;
    // The untrimmed text is compared, so " 10" is also rewritten as "10".
    if (result.Step == 10 && text != "10")
        result.Text = "10";
    return result;
}

std::optional<TSettingsRefusal> CheckLogo(const std::string &logo, const std::function<bool(const std::string &)> &fileExists,
                                          const std::function<bool(const std::string &)> &isPicture)
{
    const std::string name = Trim(logo);
    // The order matters: isPicture is asked only about a file that exists. A missing file passes
    // because RunSettingsOk replaces it with MakerShortName.
    if (name.empty() || name == MakerShortName || !fileExists(name) || isPicture(name))
        return std::nullopt;
    return TSettingsRefusal{TSettingsRefusal::Logo,
                            "\"" + name + "\" is not a picture that can be shown as the title image.\n"
                            "Choose a picture file (BMP, PNG, JPEG or GIF), or leave the field empty for the skin's own logo."};
}

std::string UserURLFromText(const std::string &text)
{
    const std::string link = Trim(text);
    // A host name first: letters, digits, dots and hyphens up to the first "/", with a dot in it
    // and no ":" (which a scheme or a mail address would bring).
    const std::string host = link.substr(0, link.find('/'));
    // In "host.name/page" the host is "host.name", which passes. With a web scheme typed, the part
    // before the first "/" is "https:", which has no dot, and a mail link fails on its ":"; both
    // come back unchanged, as does a single word without a dot.
    const bool bareHost = !host.empty() && host.find('.') != std::string::npos && host.front() != '.' &&
                          host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") ==
                              std::string::npos;
    return bareHost ? "https://" + link : link;
}

std::optional<TSettingsRefusal> CheckUserURL(const std::string &url)
{
    const std::string link = UserURLFromText(url);
    if (link.empty() || TMvBrowseWeb::Allowed(link, std::string()))
        return std::nullopt;
    return TSettingsRefusal{TSettingsRefusal::UserURL,
                            "\"" + link + "\" is not a link the title image can open.\n"
                            "Enter a web address beginning with http:// or https://, or a mail address beginning with mailto:."};
}

std::optional<TSettingsRefusal> CheckSettingsChoice(const TSettingsChoice &choice,
                                                    const std::function<bool(const std::string &)> &fileExists,
                                                    const std::function<bool(const std::string &)> &isPicture)
{
    // The first refusal ends the checks, so the user gets one message at a time.
    if (auto refused = CheckLogo(choice.Logo, fileExists, isPicture))
        return refused;
    return CheckUserURL(choice.UserURL);
}
