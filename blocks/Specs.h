#pragma once

#include "core/LanguageListener.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class QPixmap;

// The vocabulary of the block editor: every block row, the categories with their names and
// colours, the block icons, and the lookups over them. The tables are static; one object built at
// start-up fills them and rebuilds rows and categories in the new language on every switch.
//
// A block row is: spec text, type letter, category number (decimal text), selector, then the
// default arguments. A separator row holds one item, "-" or "--".
class Specs : public QObject, public LanguageListener
{
    Q_OBJECT
public:
    struct Category
    {
        int id;
        QString name;
        int color; // 0xRRGGBB
    };

    // A spec text split in its "labels" part and its "args" part.
    struct SpecInfo
    {
        QString labels;
        QString args;
    };

    static constexpr int spec_index = 0;
    static constexpr int type_index = 1;
    static constexpr int cat_index = 2;
    static constexpr int opcode_index = 3;
    static constexpr int defargs_index = 4;

    static constexpr int motionCategory = 1;
    static constexpr int looksCategory = 2;
    static constexpr int eventsCategory = 5;
    static constexpr int controlCategory = 6;
    static constexpr int operatorsCategory = 8;
    static constexpr int dataCategory = 9;
    static constexpr int myBlocksCategory = 10;
    static constexpr int listCategory = 12;
    static constexpr int extensionsCategory = 20;

    static constexpr int variableColor = 0xEE7D16;   // 238, 125, 22
    static constexpr int listColor = 0xCC5B22;       // 204, 91, 34
    static constexpr int procedureColor = 0x632D99;  // 99, 45, 153
    static constexpr int parameterColor = 0x5947B1;  // 89, 71, 177
    static constexpr int extensionsColor = 0x4B4A60; // 75, 74, 96
    static constexpr int undefinedColor = 0xD42828;  // 212, 40, 40

    // Selectors with a role of their own. Plain statics: do not read them during static
    // initialisation of another file.
    static const QString GET_VAR;
    static const QString SET_VAR;
    static const QString CHANGE_VAR;
    static const QString GET_LIST;
    static const QString CALL;
    static const QString PROCEDURE_DEF;
    static const QString GET_PARAM;
    static const QString MAIN;

    static QList<Category> categories;
    static QList<QStringList> commands;
    // Each icon is decoded the first time IconNamed gives it out (a start shows few of them);
    // the pointers stay the same.
    static QMap<QString, QPixmap*> icons;

    Specs();

    void languageChanged(LanguageChanger* changer) override;

    // Copy of the first block row whose selector is `selector`; empty when there is none.
    static QStringList getSpec(const QString& selector);
    // Colour of the first category with this id; undefinedColor when there is none.
    static int blockColor(int id);
    // Name of the first category with this id; "Unknown" when there is none.
    static QString nameForCategory(int id);
    // Icon stored under `name` (given without "@"); null when there is none.
    static QPixmap* IconNamed(const QString& name);
    // Labels and args parts of a spec text; a text that is not a JSON object gives two empty parts.
    static SpecInfo parseSpecInfo(const QString& spec);
    // Whether a spec text is a JSON object (the labels-and-args form).
    static bool isObjectSpec(const QString& spec);

private:
    struct ParsedSpec
    {
        SpecInfo info;
        bool object = false;
    };
    // A spec text parsed once: every block of a row, and every language switch, asks again.
    static ParsedSpec parsed(const QString& spec);
    // Position in `commands` of the first row of the selector; -1 when there is none.
    static int rowOf(const QString& selector);

    void initCatalogs();
    void initCommands();
    void initIcons();
    // The picture file of the icon stored under `name`.
    static QString iconFile(const QString& name);
    void initControlCommands(QList<QStringList>& list);
    void initMathCommands(QList<QStringList>& list);
    void initTarselCommands(QList<QStringList>& list);

    // `pattern` with every ⟨word⟩ replaced by the word's translation in context "Specs".
    static QString spliceWords(const char* pattern);
};
