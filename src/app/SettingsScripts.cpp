/*
 * Translates charset numbers to script names and Qt writing systems, and back, from a single
 * table. Lookups by charset take the one row with that number, while the way back relies on a
 * flag, because several charsets share a writing system. FontScriptLabel joins the table with what
 * the installed font family supports.
 */
#include "app/SettingsScripts.h"

#include <QList>

namespace {

struct Script {
    uint8_t charset;
    const char *name;
    std::optional<QFontDatabase::WritingSystem> system;
    bool chosenBySystem; // the charset a choice of this writing system gives
};

// Each charset has one row, and each writing system has one row flagged true. Latin stands in rows
// 0, 162, 186 and 238, but only 0 is flagged; Korean stands in 129 and 130, with 129 flagged.
const Script kScripts[] = {
    {0, "Western", QFontDatabase::Latin, true},
    {2, "Symbol", QFontDatabase::Symbol, true},
    {77, "Mac", std::nullopt, false},
    {128, "Japanese", QFontDatabase::Japanese, true},
    {129, "Hangul", QFontDatabase::Korean, true},
    {130, "Johab", QFontDatabase::Korean, false},
    {134, "CHINESE_GB2312", QFontDatabase::SimplifiedChinese, true},
    {136, "CHINESE_BIG5", QFontDatabase::TraditionalChinese, true},
    {161, "Greek", QFontDatabase::Greek, true},
    {162, "Turkish", QFontDatabase::Latin, false},
    {163, "Vietnamese", QFontDatabase::Vietnamese, true},
    {177, "Hebrew", QFontDatabase::Hebrew, true},
    {178, "Arabic", QFontDatabase::Arabic, true},
    {186, "Baltic", QFontDatabase::Latin, false},
    {204, "Cyrillic", QFontDatabase::Cyrillic, true},
    {222, "Thai", QFontDatabase::Thai, true},
    {238, "Central European", QFontDatabase::Latin, false},
    {255, "OEM/DOS", std::nullopt, false},
};

// The pointer leads into the static table, so it stays valid; it is null for a number without a
// row.
const Script *find(uint8_t charset)
{
    for (const Script &s : kScripts)
        if (s.charset == charset)
            return &s;
    return nullptr;
}

} // namespace

QString CharsetScriptName(uint8_t charset)
{
    const Script *s = find(charset);
    return s ? QString::fromLatin1(s->name) : QString();
}

std::optional<QFontDatabase::WritingSystem> CharsetWritingSystem(uint8_t charset)
{
    const Script *s = find(charset);
    return s ? s->system : std::nullopt;
}

// The way back can lose detail: 238 has the system Latin, and Latin gives 0.
std::optional<uint8_t> WritingSystemCharset(QFontDatabase::WritingSystem system)
{
    for (const Script &s : kScripts)
        if (s.chosenBySystem && s.system == system)
            return s.charset;
    return std::nullopt;
}

// Charsets 77 and 255 have names but no writing system, so they show "Default" here, as does 204
// with a family that lacks Cyrillic.
QString FontScriptLabel(const QString &family, uint8_t charset)
{
    const auto system = CharsetWritingSystem(charset);
    if (system && QFontDatabase::writingSystems(family).contains(*system))
        return CharsetScriptName(charset);
    return QStringLiteral("Default");
}
