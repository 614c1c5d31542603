#pragma once

#include "BlockTestSupport.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <memory>

class BlockIO;
class ScratchObj;
class ScratchStage;
class Specs;

namespace QuorinTest {

// Media bytes of each kind the container tells apart.
QByteArray pngBytes(int p_Seed);
QByteArray svgBytes(const QString& p_Label);
QByteArray wavBytes(int p_Samples);
QByteArray mp3Bytes(int p_Seed);

// A stage with two sprites built in code: scripts with loops, reporters, menus and robot blocks,
// variables, lists, comments linked to blocks, costumes (one with a text layer), sounds of both
// kinds, a pen layer, a variable watcher and a robot record.
ScratchStage* makeSampleStage();

// Everything of a project that a save and a reopen must keep, media ids left out (a save
// renumbers them) and media bytes given by their SHA-1. Builds the stacks of every object.
QJsonObject projectContent(ScratchStage* p_pStage);

// The strings, numbers and truth values inside `p_Input` that `p_Output` lacks, counted with
// repetition: what a conversion of block arrays lost.
QStringList missingLeaves(const QJsonValue& p_Input, const QJsonValue& p_Output);

// The value at a path such as "children/0/scratchX"; "*" maps the rest of the path over an
// array. An absent key gives undefined.
QJsonValue valueAt(const QJsonValue& p_Value, QStringList p_Path);
// A value as a written document shows it (numbers keep their written form); "absent" for
// undefined.
QString writtenForm(const QJsonValue& p_Value);

// The project text inside an .sb2 file, as written; empty when there is none.
QByteArray projectTextOf(const QString& p_Path);
// The top-level JSON object of the project text inside an .sb2 file.
QJsonObject projectJsonOf(const QString& p_Path);
// Entry names of an archive, in archive order.
QStringList entryNamesOf(const QString& p_Path);

// The smallest limit under which ZipIO reads the archive at the path: the larger of its file size
// and what its entries cost to hold (ZipIO::entryCost()).
qint64 archiveReadSize(const QString& p_Path);

// Sets the archive limit of reading and writing (ZipIO::setArchiveLimit) while it lives.
class ArchiveLimit
{
public:
    explicit ArchiveLimit(qint64 p_Bytes);
    ~ArchiveLimit();
    ArchiveLimit(const ArchiveLimit&) = delete;
    ArchiveLimit& operator=(const ArchiveLimit&) = delete;
};

// The text of a failed save whose archive would go beyond the archive limit in force.
QString tooLargeReason();

} // namespace QuorinTest
