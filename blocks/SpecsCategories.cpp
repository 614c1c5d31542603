// The block categories and the block icons of Specs.
#include "blocks/Specs.h"

#include <QPixmap>

#include <iterator>

namespace {

// Packs the channels as 0xRRGGBB: rgb(74, 108, 212) gives 0x4A6CD4. Nothing is masked, so a
// channel outside 0 to 255 would spill into its neighbours.
constexpr int rgb(int red, int green, int blue)
{
    return (red << 16) | (green << 8) | blue;
}

struct CategoryRow
{
    // Block rows refer to this number as decimal text, "6" for Control. blockColor and
    // nameForCategory stop at the first match, so a repeated id would hide the later row.
    int id;
    const char* name; // source text, translated in context "Specs"
    int color;
};

// clang-format off
const CategoryRow s_categoryRows[] = {
    {    0, "undefined",   rgb(212,  40,  40) },
    {    1, "Motion",      rgb( 74, 108, 212) },
    {    2, "Looks",       rgb(138,  85, 215) },
    {    3, "Sound",       rgb(187,  66, 195) },
    {    4, "Pen",         rgb( 14, 154, 108) },
    {    5, "Events",      rgb(200, 131,  48) },
    {    6, "Control",     rgb(251,  96,  91) },
    {    7, "Sensing",     rgb( 44, 165, 226) },
    {    8, "Math",        rgb( 65, 196, 105) },
    {    9, "Data",        Specs::variableColor },
    {   10, "More Blocks", Specs::procedureColor },
    {   11, "Parameter",   Specs::parameterColor },
    {   12, "List",        Specs::listColor },
    {   20, "Extension",   Specs::extensionsColor },
    {  201, "运动",        rgb( 61, 147, 232) },
    {  202, "声光",        rgb(217, 107, 220) },
    {  203, "感知",        rgb(243, 183,   0) },
    {  211, "运动",        rgb( 62, 147, 232) },
    {  212, "声光",        rgb(217, 108, 220) },
    {  213, "感知",        rgb(243, 185,   0) },
    {  221, "运动",        rgb( 62, 147, 232) },
    {  222, "声光",        rgb(217, 108, 220) },
    {  223, "感知",        rgb(243, 185,   0) },
    { 1000, "main",        rgb(255,  10,  10) },
};

struct IconRow
{
    // The key for IconNamed. It is kept apart from the file name because the two can differ:
    // "icon-resettime" is read from icon-timereset.png.
    const char* name;
    const char* file;
};

const IconRow s_iconRows[] = {
    { "icon-adjectCompass",    "icon-adjectCompass.png" },
    { "icon-camera",           "icon-camera.png" },
    { "icon-closemotor",       "icon-closemotor.png" },
    { "icon-color",            "icon-color.png" },
    { "icon-compass",          "icon-compass.png" },
    { "icon-display",          "icon-display.png" },
    { "icon-grayscale",        "icon-grayscale.png" },
    { "icon-gyro",             "icon-gyro.png" },
    { "icon-led",              "icon-led.png" },
    { "icon-micphone",         "icon-micphone.png" },
    { "icon-openmotor",        "icon-openmotor.png" },
    { "icon-speaker",          "icon-speaker.png" },
    { "icon-supersonic",       "icon-supersonic.png" },
    { "icon-systime",          "icon-systime.png" },
    { "icon-resettime",        "icon-timereset.png" },
    { "icon-touch",            "icon-touch.png" },
    { "icon-flame",            "icon-flame.png" },
    { "icon-lighteness",       "icon-lighteness.png" },
    { "icon-magnetic_plug",    "icon-magnetic_plug.png" },
    { "icon-magnetic_sensor",  "icon-magnetic_sensor.png" },
    { "icon-smart_light",      "icon-smart_light.png" },
    { "icon-temperature",      "icon-temperature.png" },
};
// clang-format on

const char* const s_iconFolder = ":/block_icon/res/images/block_icon/";

} // namespace

// Runs at construction and again on each language switch, since the names are translated when the
// list is built and stay fixed afterwards.
void Specs::initCatalogs()
{
    QList<Category> list;
    list.reserve(int(std::size(s_categoryRows)));
    for (const CategoryRow& row : s_categoryRows)
        list.append({row.id, tr(row.name), row.color});
    // The old list dies with the local variable, so a reference to a Category must not be held
    // across a language switch.
    categories.swap(list);
}

// Enters a null pixmap per row and reads no file. IconNamed takes isNull as the sign that the
// picture is still to be loaded, so a picture that fails to load is tried again at the next
// request.
void Specs::initIcons()
{
    // Blocks keep these pointers: an icon once entered is never replaced, not even by a second
    // Specs object.
    for (const IconRow& row : s_iconRows) {
        const QString name = QString::fromLatin1(row.name);
        if (!icons.contains(name))
            icons.insert(name, new QPixmap);
    }
}

// Gives the resource path for IconNamed, which asks once it has found the name in icons but its
// pixmap is still null. A name without a row gives an empty string.
QString Specs::iconFile(const QString& name)
{
    for (const IconRow& row : s_iconRows) {
        if (name == QLatin1String(row.name))
            return QLatin1String(s_iconFolder) + QLatin1String(row.file);
    }
    return QString();
}
