// The control and operator rows of Specs::commands. ⟨word⟩ is an English source word translated
// in context "Specs" while the rows are built.
#include "blocks/Specs.h"

// Appends to the caller's list, so the order of the calls and of the rows here is the order of the
// table. doIf and doIfElse have the same spec text and thus share one entry in the cache of
// parsed; type letter and selector tell them apart. Rows such as doIf end at the selector, so
// check the size before reading defargs_index.
void Specs::initControlCommands(QList<QStringList>& list)
{
    // clang-format off
    const QList<QStringList> rows = {
        {spliceWords(R"({"labels":"⟨wait⟩","args":"%n ⟨secs⟩"})"),         " ",  "6", "wait:elapsed:from:", "1"},
        {"-"},
        {spliceWords(R"({"labels":"⟨repeat⟩","args":"%n"})"),              "c",  "6", "doRepeat",           "10"},
        {spliceWords(R"({"labels":"⟨forever⟩"})"),                         "cf", "6", "doForever"},
        {"-"},
        {spliceWords(R"({"labels":"⟨if⟩","args":"%b ⟨then⟩"})"),           "c",  "6", "doIf"},
        {spliceWords(R"({"labels":"⟨if⟩","args":"%b ⟨then⟩"})"),           "e",  "6", "doIfElse"},
        {spliceWords(R"({"labels":"⟨wait until⟩","args":"%b"})"),          " ",  "6", "doWaitUntil"},
        {spliceWords(R"({"labels":"⟨repeat until⟩","args":"%b"})"),        "c",  "6", "doUntil"},
    };
    // clang-format on
    list.append(rows);
}

// Rows made of signs alone skip spliceWords, as they hold no word to translate, but stay JSON
// objects so that isObjectSpec treats them like the others. The two empty strings are the defaults
// of the two %n slots; rows with %b slots carry none. The closing "-" separates these rows from
// whatever is appended next.
void Specs::initMathCommands(QList<QStringList>& list)
{
    // clang-format off
    const QList<QStringList> rows = {
        {R"({"args":"%n + %n"})",                                          "r", "8", "+",   "", ""},
        {R"({"args":"%n - %n"})",                                          "r", "8", "-",   "", ""},
        {R"({"args":"%n * %n"})",                                          "r", "8", "*",   "", ""},
        {R"({"args":"%n / %n"})",                                          "r", "8", "/",   "", ""},
        {"-"},
        {R"({"args":"%n < %n"})",                                          "b", "8", "<",   "", ""},
        {R"({"args":"%n = %n"})",                                          "b", "8", "=",   "", ""},
        {R"({"args":"%n > %n"})",                                          "b", "8", ">",   "", ""},
        {"-"},
        {spliceWords(R"({"args":"%b ⟨and⟩ %b"})"),                         "b", "8", "&"},
        {spliceWords(R"({"args":"%b ⟨or⟩ %b"})"),                          "b", "8", "|"},
        {spliceWords(R"({"labels":"⟨not⟩","args":"%b"})"),                 "b", "8", "not"},
        {"-"},
    };
    // clang-format on
    list.append(rows);
}
