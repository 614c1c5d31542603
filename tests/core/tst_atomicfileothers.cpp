// Saves while another user, or another program of the saver's, acts on the names of the file's
// folder at the file-system calls of the save.
#include "SaveTestSupport.h"
#include "SyscallTracer.h"
#include "TestSupport.h"

#include "core/AtomicFile.h"
#include "core/FileIdentity.h"
#include "core/FileRights.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using QuorinTest::changedText;
using QuorinTest::fileContents;
using QuorinTest::modeOf;
using QuorinTest::oldKeptText;
using QuorinTest::othersKeptText;
using QuorinTest::writeFile;

namespace {

const QByteArray kOld = "old content";
const QByteArray kTheirs = "another user's";
const QByteArray kVictim = "the victim's";
const QString kFileName = QStringLiteral("lesson.sb2");
const uid_t kNobody = 65534;
const gid_t kNoGroup = 65534;

// Where the other user moves what stood at a name, and stages what it renames over one.
const QString kTheirMoved = QStringLiteral("their-moved.sb2");
const QString kTheirMovedFolder = QStringLiteral("their-moved-folder");
const QString kTheirStaging = QStringLiteral("their-staging");

// File systems as the save meets them: refusing nothing, the exchange, hard links too, both
// rename flags and hard links, or a folder of the save's own.
enum class Road { Exchange, NoExchange, NoExchangeNoLinks, NoFlagsNoLinks, NoFolder };

const QList<Road> kRoads = {Road::Exchange, Road::NoExchange, Road::NoExchangeNoLinks, Road::NoFlagsNoLinks, Road::NoFolder};

const char* roadName(Road road)
{
    switch (road) {
    case Road::Exchange: return "exchange";
    case Road::NoExchange: return "no exchange";
    case Road::NoExchangeNoLinks: return "no exchange, no links";
    case Road::NoFlagsNoLinks: return "no rename flags, no links";
    case Road::NoFolder: return "no folder";
    }
    return "";
}

bool refusesLinks(Road road)
{
    return road == Road::NoExchangeNoLinks || road == Road::NoFlagsNoLinks;
}

bool refusesExchange(Road road)
{
    return road == Road::NoExchange || refusesLinks(road);
}

int refusal(Road road, AtomicFile::Operation operation)
{
    switch (operation) {
    case AtomicFile::Operation::MakeFolder: return road == Road::NoFolder ? EPERM : 0;
    case AtomicFile::Operation::Exchange: return refusesExchange(road) ? EINVAL : 0;
    case AtomicFile::Operation::NoReplace: return road == Road::NoFlagsNoLinks ? EINVAL : 0;
    case AtomicFile::Operation::HardLink: return refusesLinks(road) ? EPERM : 0;
    case AtomicFile::Operation::ReadBack:
    case AtomicFile::Operation::Rename:
    case AtomicFile::Operation::FolderMode: return 0;
    }
    return 0;
}

const QList<AtomicFile::Step> kSteps = {AtomicFile::Step::FolderMade, AtomicFile::Step::Created, AtomicFile::Step::Replacing,
                                        AtomicFile::Step::Renamed,    AtomicFile::Step::ReadBack, AtomicFile::Step::Removing,
                                        AtomicFile::Step::Finishing};

const char* stepName(AtomicFile::Step step)
{
    switch (step) {
    case AtomicFile::Step::FolderMade: return "folder made";
    case AtomicFile::Step::Created: return "created";
    case AtomicFile::Step::Replacing: return "replacing";
    case AtomicFile::Step::Renamed: return "renamed";
    case AtomicFile::Step::ReadBack: return "read back";
    case AtomicFile::Step::Removing: return "removing";
    case AtomicFile::Step::Finishing: return "finishing";
    }
    return "";
}

// What the other user does to the names of the folder.
enum class Act {
    RenameOver,          // its own file renamed over the file's name
    LinkOver,            // its link to the victim renamed over the name
    RemovedThenLink,     // what stands at the name removed, its link put there
    MovedThenLink,       // what stands at the name moved aside, its link put there
    RemovedThenFolder,   // the same with a folder of its own
    MovedThenFolder,
    Remove,              // what stands at the name removed
    SaveFolderSwapped,   // the save's folder moved aside, a folder of its own put at that name
    SaveFolderEmptied,   // the same with an empty folder of its own
    SaveFolderLinked,    // the save's folder moved aside, its link to the victim's folder put there
    ReachIn,             // opening, renaming, removing and making names inside the save's folder
    RenameOverTemporary, // its own file renamed over the temporary file, where that stands beside the file
    LinkOverTemporary,   // its link to the victim renamed over it
};

const QList<Act> kActs = {Act::RenameOver,        Act::LinkOver,          Act::RemovedThenLink,     Act::MovedThenLink,
                          Act::RemovedThenFolder, Act::MovedThenFolder,   Act::Remove,              Act::SaveFolderSwapped,
                          Act::SaveFolderEmptied, Act::SaveFolderLinked,  Act::ReachIn,             Act::RenameOverTemporary,
                          Act::LinkOverTemporary};

const char* actName(Act act)
{
    switch (act) {
    case Act::RenameOver: return "their file renamed over the name";
    case Act::LinkOver: return "their link renamed over the name";
    case Act::RemovedThenLink: return "the name removed, their link put there";
    case Act::MovedThenLink: return "the name moved aside, their link put there";
    case Act::RemovedThenFolder: return "the name removed, their folder put there";
    case Act::MovedThenFolder: return "the name moved aside, their folder put there";
    case Act::Remove: return "the name removed";
    case Act::SaveFolderSwapped: return "the save's folder moved aside, their folder put there";
    case Act::SaveFolderEmptied: return "the save's folder moved aside, their empty folder put there";
    case Act::SaveFolderLinked: return "the save's folder moved aside, their link put there";
    case Act::ReachIn: return "reaching into the save's folder";
    case Act::RenameOverTemporary: return "their file renamed over the temporary file";
    case Act::LinkOverTemporary: return "their link renamed over the temporary file";
    }
    return "";
}

bool onSaveFolder(Act act)
{
    return act == Act::SaveFolderSwapped || act == Act::SaveFolderEmptied || act == Act::SaveFolderLinked || act == Act::ReachIn;
}

bool onTemporaryFile(Act act)
{
    return act == Act::RenameOverTemporary || act == Act::LinkOverTemporary;
}

// Whether the act leaves something of the other user's at the file's name.
bool putsAtName(Act act)
{
    return !onSaveFolder(act) && !onTemporaryFile(act) && act != Act::Remove;
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// The files kept aside beside the project's file.
QStringList keptFiles(const QString& folder)
{
    return entries(folder).filter(QRegularExpression(QStringLiteral("^lesson\\.kept-[A-Za-z0-9]{8}\\.sb2$")));
}

QStringList keptPaths(const QString& folder)
{
    QStringList paths;
    for (const QString& kept : keptFiles(folder))
        paths << folder + QLatin1Char('/') + kept;
    return paths;
}

// Whether the work, run in a child process as nobody:nogroup without other groups, returned true.
// Only system calls are made there, on names prepared before.
bool asNobody(const std::function<bool()>& work)
{
    const pid_t child = fork();
    if (child == 0) {
        const gid_t groups[] = {kNoGroup};
        // From a saver that is root by its saved user id alone, root again first.
        if (::setresuid(0, 0, 0) != 0 || ::setgroups(1, groups) != 0 || ::setresgid(kNoGroup, kNoGroup, kNoGroup) != 0
            || ::setresuid(kNobody, kNobody, kNobody) != 0)
            _exit(2);
        _exit(work() ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Whether the work, run in a process of its own as a later run of the program, returned true.
bool inNewProcess(const std::function<bool()>& work)
{
    const pid_t child = fork();
    if (child == 0) {
        AtomicFile::setStepHook(nullptr);
        AtomicFile::setRefusalHook(nullptr);
        AtomicFile::setSyncHook(nullptr);
        _exit(work() ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool makeFile(const QByteArray& path, const QByteArray& bytes)
{
    const int handle = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (handle < 0)
        return false;
    const bool written = ::write(handle, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(handle) == 0 && written;
}

// A folder that looks like a save's: its owner's alone, holding files named as those in one.
bool makeFolder(const QByteArray& path, bool withFiles = true)
{
    return ::mkdir(path.constData(), 0700) == 0
        && (!withFiles || (makeFile(path + "/new", "their new") && makeFile(path + "/old", "their old")));
}

const QMap<QString, QByteArray> kMadeFolder = {{"new", "their new"}, {"old", "their old"}};

QMap<QString, QByteArray> contentsOf(const QString& folder)
{
    QMap<QString, QByteArray> contents;
    for (const QString& name : entries(folder))
        contents.insert(name, fileContents(folder + QLatin1Char('/') + name));
    return contents;
}

// The other user's tries on the names inside a save's folder, each of which must fail with EACCES.
bool reachesNothingIn(const QByteArray& saveFolder, const QByteArray& staging, const QByteArray& victim)
{
    const auto refused = [](int result) { return result < 0 && errno == EACCES; };
    const QByteArray temporary = saveFolder + "/new";
    const QByteArray second = saveFolder + "/old";
    const QByteArray made = saveFolder + "/theirs";
    const bool refusedAll = refused(::open(saveFolder.constData(), O_RDONLY | O_DIRECTORY))
        && refused(::open(temporary.constData(), O_RDONLY)) && refused(::open(temporary.constData(), O_WRONLY))
        && refused(::open(second.constData(), O_RDONLY)) && refused(::rename(temporary.constData(), staging.constData()))
        && refused(::unlink(temporary.constData())) && refused(::unlink(second.constData()))
        && refused(::open(made.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644)) && refused(::mkdir(made.constData(), 0755))
        && refused(::symlink(victim.constData(), made.constData()));
    if (!refusedAll || !makeFile(staging, "their new"))
        return false;
    const bool putRefused = refused(::rename(staging.constData(), temporary.constData()))
        && refused(::link(staging.constData(), second.constData()));
    return ::unlink(staging.constData()) == 0 && putRefused;
}

// A shared folder (0777: anybody may make, rename and remove names in it) for lesson.sb2, and
// elsewhere a folder of the saver's holding the victim that links lead to, and files named as
// those of a save's folder.
struct Scene
{
    QTemporaryDir shared;
    QTemporaryDir elsewhere;
    QString folder;
    QString path;
    QString victimFolder;
    QString victim;
    QMap<QString, QPair<FileIdentity, QByteArray>> victims;

    bool prepare(bool withFile)
    {
        folder = shared.path();
        path = shared.filePath(kFileName);
        victimFolder = elsewhere.filePath(QStringLiteral("victims"));
        victim = victimFolder + QStringLiteral("/victim");
        if (!shared.isValid() || !elsewhere.isValid() || ::chmod(encoded(folder).constData(), 0777) != 0)
            return false;
        if (withFile && !(writeFile(path, kOld) && ::chmod(encoded(path).constData(), 0644) == 0))
            return false;
        for (const char* name : {"victim", "new", "old"}) {
            const QString file = victimFolder + QLatin1Char('/') + QLatin1String(name);
            if (!writeFile(file, kVictim))
                return false;
            victims.insert(QLatin1String(name), {FileIdentity::ofEntry(file), kVictim});
        }
        return true;
    }

    // How the victims' folder was changed; empty where it was not.
    QString victimsChanged() const
    {
        if (entries(victimFolder) != QStringList(victims.keys()))
            return QStringLiteral("the victims' folder holds %1").arg(entries(victimFolder).join(QLatin1String(", ")));
        for (auto it = victims.cbegin(); it != victims.cend(); ++it) {
            const QString file = victimFolder + QLatin1Char('/') + it.key();
            if (FileIdentity::ofEntry(file) != it.value().first || fileContents(file) != it.value().second)
                return QStringLiteral("%1 was written").arg(file);
        }
        return QString();
    }
};

// Whether nobody may make names in the folder, so that no other user can act there.
bool othersCannotReach(const QString& folder)
{
    const QByteArray name = encoded(folder + QStringLiteral("/probe"));
    return !asNobody([&] { return ::mkdir(name.constData(), 0700) == 0 && ::rmdir(name.constData()) == 0; });
}

// A file, link or folder, where it was put, and what a folder held.
struct Object
{
    QString path;
    quint64 device = 0;
    quint64 inode = 0;
    bool folder = false;
    QMap<QString, QByteArray> contents;

    static Object at(const QString& path)
    {
        Object object;
        object.path = path;
        struct stat status;
        if (::lstat(encoded(path).constData(), &status) == 0) {
            object.device = status.st_dev;
            object.inode = status.st_ino;
            object.folder = S_ISDIR(status.st_mode);
        }
        if (object.folder)
            object.contents = contentsOf(path);
        return object;
    }
    // Whether it stands at the path.
    bool isAt(const QString& other) const
    {
        const Object there = at(other);
        return inode != 0 && there.device == device && there.inode == inode;
    }
};

QDataStream& operator<<(QDataStream& stream, const Object& object)
{
    return stream << object.path << object.device << object.inode << object.folder << object.contents;
}

QDataStream& operator>>(QDataStream& stream, Object& object)
{
    return stream >> object.path >> object.device >> object.inode >> object.folder >> object.contents;
}

// What the other user made, and where it moved what it found.
struct TheirActs
{
    // Each object of theirs, at the place it put it.
    QList<Object> made;
    QString movedFromName;
    QString movedSaveFolder;
};

// How a save went, as the process that made it tells.
struct SaveReport
{
    bool committed = false;
    QString error;
    QString notice;
    QString kept;
    // Whether a later save in the same process succeeded.
    bool savedAgain = false;
    int reached = 0;
    bool acted = false;
    // The old file's names right before and after the other user's act.
    quint64 oldLinksBefore = 0;
    quint64 oldLinksAfter = 0;
    TheirActs theirs;
};

QDataStream& operator<<(QDataStream& stream, const SaveReport& report)
{
    return stream << report.committed << report.error << report.notice << report.kept << report.savedAgain << report.reached << report.acted
                  << report.oldLinksBefore << report.oldLinksAfter << report.theirs.made << report.theirs.movedFromName
                  << report.theirs.movedSaveFolder;
}

QDataStream& operator>>(QDataStream& stream, SaveReport& report)
{
    return stream >> report.committed >> report.error >> report.notice >> report.kept >> report.savedAgain >> report.reached >> report.acted
        >> report.oldLinksBefore >> report.oldLinksAfter >> report.theirs.made >> report.theirs.movedFromName
        >> report.theirs.movedSaveFolder;
}

using QuorinTest::inEndedProcess;

// The act as nobody, on the shared folder and the save's folder at that path (empty for none),
// or the temporary file at that path where it stands beside the file.
bool actAsNobody(Act act, const Scene& scene, const QString& saveFolder, const QString& temporary, TheirActs* theirs)
{
    const QByteArray name = encoded(scene.path);
    const QByteArray staging = encoded(scene.folder + QLatin1Char('/') + kTheirStaging);
    const QByteArray moved = encoded(scene.folder + QLatin1Char('/') + kTheirMoved);
    const QByteArray movedFolder = encoded(scene.folder + QLatin1Char('/') + kTheirMovedFolder);
    const QByteArray saveFolderName = encoded(saveFolder);
    const QByteArray victim = encoded(scene.victim);
    const QByteArray victimFolder = encoded(scene.victimFolder);
    const QByteArray temporaryName = encoded(temporary);
    if ((onSaveFolder(act) && saveFolder.isEmpty()) || (onTemporaryFile(act) && !saveFolder.isEmpty()))
        return false;
    const bool acted = asNobody([&] {
        switch (act) {
        case Act::RenameOver: return makeFile(staging, kTheirs) && ::rename(staging.constData(), name.constData()) == 0;
        case Act::LinkOver:
            return ::symlink(victim.constData(), staging.constData()) == 0 && ::rename(staging.constData(), name.constData()) == 0;
        case Act::RemovedThenLink: return ::unlink(name.constData()) == 0 && ::symlink(victim.constData(), name.constData()) == 0;
        case Act::MovedThenLink:
            return ::rename(name.constData(), moved.constData()) == 0 && ::symlink(victim.constData(), name.constData()) == 0;
        case Act::RemovedThenFolder: return ::unlink(name.constData()) == 0 && makeFolder(name);
        case Act::MovedThenFolder: return ::rename(name.constData(), moved.constData()) == 0 && makeFolder(name);
        case Act::Remove: return ::unlink(name.constData()) == 0;
        case Act::SaveFolderSwapped:
        case Act::SaveFolderEmptied:
            return ::rename(saveFolderName.constData(), movedFolder.constData()) == 0
                && makeFolder(saveFolderName, act == Act::SaveFolderSwapped);
        case Act::SaveFolderLinked:
            return ::rename(saveFolderName.constData(), movedFolder.constData()) == 0
                && ::symlink(victimFolder.constData(), saveFolderName.constData()) == 0;
        case Act::ReachIn: return reachesNothingIn(saveFolderName, staging, victim);
        case Act::RenameOverTemporary:
            return makeFile(staging, kTheirs) && ::rename(staging.constData(), temporaryName.constData()) == 0;
        case Act::LinkOverTemporary:
            return ::symlink(victim.constData(), staging.constData()) == 0
                && ::rename(staging.constData(), temporaryName.constData()) == 0;
        }
        return false;
    });
    if (!acted)
        return false;
    if (putsAtName(act))
        theirs->made.append(Object::at(scene.path));
    if (onTemporaryFile(act))
        theirs->made.append(Object::at(temporary));
    if (act == Act::SaveFolderSwapped || act == Act::SaveFolderEmptied || act == Act::SaveFolderLinked) {
        theirs->made.append(Object::at(saveFolder));
        theirs->movedSaveFolder = QFile::decodeName(movedFolder);
    }
    if (act == Act::MovedThenLink || act == Act::MovedThenFolder)
        theirs->movedFromName = QFile::decodeName(moved);
    return true;
}

// The save's folder at a step, from the path the step hook gives: that path at FolderMade and
// Finishing, the temporary file's folder elsewhere; none where the temporary file stands beside
// the file.
QString saveFolderAt(AtomicFile::Step step, const QString& path, const QString& folder)
{
    const QString saveFolder =
        step == AtomicFile::Step::FolderMade || step == AtomicFile::Step::Finishing ? path : QFileInfo(path).absolutePath();
    return QFileInfo(saveFolder).absoluteFilePath() == QFileInfo(folder).absoluteFilePath() ? QString() : saveFolder;
}

// Where the file is among the places; empty for nowhere.
QString whereIs(const FileIdentity& file, const QStringList& places)
{
    for (const QString& place : places) {
        if (FileIdentity::ofEntry(place).sameFile(file))
            return place;
    }
    return QString();
}

// What the other user made that is neither where it put it nor kept aside, as it made it (never
// moved into the file's place by the save); empty where everything is.
QString theirsMissing(const Scene& scene, const TheirActs& theirs, bool intoThePlace = false)
{
    QStringList places = keptPaths(scene.folder);
    if (intoThePlace)
        places << scene.path;
    for (const Object& object : theirs.made) {
        QString at;
        for (const QString& place : QStringList{object.path} + places) {
            if (object.isAt(place)) {
                at = place;
                break;
            }
        }
        if (at.isEmpty())
            return QStringLiteral("their %1 put at %2 is neither there nor kept aside")
                .arg(object.folder ? "folder" : "object", object.path);
        if (object.folder && contentsOf(at) != object.contents)
            return QStringLiteral("their folder, at %1, was changed").arg(at);
    }
    return QString();
}

// A kept file that neither message names; empty for none.
QString keptUnnamed(const QString& folder, const QString& error, const QString& notice)
{
    for (const QString& kept : keptFiles(folder)) {
        if (!error.contains(kept) && !notice.contains(kept))
            return kept;
    }
    return QString();
}

// What stands in the shared folder beside the file, kept files, the other user's objects and
// what it moved: what a save left behind.
QStringList leftBehind(const Scene& scene, const TheirActs& theirs)
{
    QStringList left = entries(scene.folder);
    left.removeAll(kFileName);
    for (const QString& kept : keptFiles(scene.folder))
        left.removeAll(kept);
    for (const Object& object : theirs.made)
        left.removeAll(QFileInfo(object.path).fileName());
    left.removeAll(kTheirMoved);
    left.removeAll(kTheirMovedFolder);
    return left;
}

// Whether a regular file of this process's user stands at the path.
bool isSaversRegularFile(const QString& path)
{
    struct stat status;
    return ::lstat(encoded(path).constData(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid();
}

// The names the file open at the handle has: 0 once it has none.
quint64 linksOf(int handle)
{
    struct stat status;
    return ::fstat(handle, &status) == 0 ? status.st_nlink : 0;
}

// A later save of the bytes as the editor makes it, in this process or a new one: over the
// saver's regular file, or where nothing stands, it expects what stands there, and saves; where
// anything else stands (another's file, a link, a folder) it expects the file it knew, and is
// refused (a folder is never replaced, and a link leads to a file the editor never read).
bool saveLater(const QString& path, const QByteArray& bytes, const FileIdentity& knew, bool othersAtName, bool newProcess)
{
    const FileIdentity atName = FileIdentity::ofEntry(path);
    const bool ownOrNone = !atName.exists() || (isSaversRegularFile(path) && !othersAtName);
    const FileIdentity known = !atName.exists() ? FileIdentity() : ownOrNone ? FileIdentity::of(path) : knew;
    const auto save = [&] {
        AtomicFile file(path);
        return file.open(known, FileRights()) && file.write(bytes) && file.commit(known);
    };
    return newProcess ? inNewProcess(save) : save();
}


// Who saves: root, or a user who is not the owner of the document's file but in its group.
enum class Saver { Root, Colleague };
const uid_t kColleague = 4242;
const uid_t kAuthor = 4243;
const gid_t kClass = 4240;

// How the save meets what stands at the name: after Overwrite (expecting what stands there now),
// without an expected file (as settings and program files are written), or as a Save As onto a
// name where nothing stood.
enum class Way { Overwrite, Whole, SaveAsNew };

// Another user's object: its own private file renamed over the name once the save began; its link
// to a file elsewhere put at the name before; the saver's own folder renamed to a leftover's name
// before; the document's own file moved away before.
enum class Theirs { Unwritable, Link, RenamedFolder, OwnMovedAway };

const char* saverName(Saver saver)
{
    return saver == Saver::Root ? "root" : "colleague";
}

const char* wayName(Way way)
{
    switch (way) {
    case Way::Overwrite: return "after Overwrite";
    case Way::Whole: return "written whole";
    case Way::SaveAsNew: return "Save As new";
    }
    return "";
}

const char* theirsName(Theirs object)
{
    switch (object) {
    case Theirs::Unwritable: return "their private file renamed over the name";
    case Theirs::Link: return "their link at the name";
    case Theirs::RenamedFolder: return "the saver's folder renamed to a leftover's name";
    case Theirs::OwnMovedAway: return "the document's file moved away";
    }
    return "";
}

// In a process of its own, the saver's identity: root, or the colleague with root kept as its
// saved user id alone (so that it may act as another user in the tests' acts), without any
// right of root's in effect.
bool becomeSaver(Saver saver)
{
    if (saver == Saver::Root)
        return true;
    const gid_t groups[] = {kClass};
    return ::setgroups(1, groups) == 0 && ::setresgid(kClass, kClass, 0) == 0
        && ::setresuid(kColleague, kColleague, 0) == 0;
}

// Whether nobody may open the file at the path for the access given (O_RDONLY, O_WRONLY).
bool nobodyMayOpen(const QString& path, int access)
{
    const QByteArray name = encoded(path);
    return asNobody([&] {
        const int handle = ::open(name.constData(), access | O_CLOEXEC | O_NOFOLLOW);
        if (handle >= 0)
            ::close(handle);
        return handle >= 0;
    });
}

// As inEndedProcess, with the work's process traced: onCall, in this process, is told the number
// of each system call the work is about to make, and may act on the file system meanwhile.
bool inTracedProcess(const std::function<SaveReport()>& work, const std::function<void(long number)>& onCall,
                     SaveReport* report, QString* error)
{
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        return false;
    const SyscallTracer::Outcome outcome = SyscallTracer::run(
        [&] {
            QByteArray bytes;
            QDataStream stream(&bytes, QIODevice::WriteOnly);
            stream << work();
            // Far less than a pipe holds: written whole while nobody reads.
            return ::write(channel[1], bytes.constData(), size_t(bytes.size())) == bytes.size() ? 0 : 1;
        },
        [&](int, long number) {
            onCall(number);
            return SyscallTracer::Decision{};
        });
    ::close(channel[1]);
    QByteArray bytes;
    char piece[4096];
    ssize_t count = 0;
    while ((count = ::read(channel[0], piece, sizeof piece)) > 0)
        bytes.append(piece, int(count));
    ::close(channel[0]);
    *error = outcome.error;
    if (!outcome.error.isEmpty() || !outcome.exited || outcome.exitCode != 0)
        return false;
    QDataStream stream(bytes);
    stream >> *report;
    return stream.status() == QDataStream::Ok;
}

// When another acts on the file while it is saved: once the save began, right before the file is
// put in place (the exchange or the rename), or right after the save gave the old file its second
// name (the hard link, with the save traced).
enum class Moment { Begun, BeforeThePlace, AfterTheHardLink };
// What another does: renames its private file over the name; takes the saver's right to write the
// file away through its ACL, its bits the same; renames a file of its own, which the saver may
// write, over the name.
enum class Blow { TheirPrivateFile, WriteTakenAway, OtherFile };
} // namespace

class TestAtomicFileOthers : public QObject
{
    Q_OBJECT
private slots:
    // Another user acting on every name of a shared folder at each file-system call of a save of
    // root's file there, on each road a file system makes the save take. Whatever it does, the
    // save follows no link of theirs (the victim is never written), removes, hides or moves into
    // the file's place nothing of theirs, keeps only the old file or theirs aside and names it,
    // leaves at the name its own file (saved) or the old file or theirs (failed), loses the old
    // file only where their own act took its last name, and leaves nothing behind but its own
    // folder, empty, where they moved it. The save's process then ends, and a later save in a new
    // process goes as the editor's would and removes nothing of theirs.
    void anotherUserActsAtEachStep_data()
    {
        QTest::addColumn<int>("road");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("act");
        for (const Road road : kRoads) {
            const bool ownFolder = road != Road::NoFolder;
            for (const AtomicFile::Step step : kSteps) {
                // Without a folder of its own the save reaches neither step.
                if (!ownFolder && (step == AtomicFile::Step::FolderMade || step == AtomicFile::Step::Finishing))
                    continue;
                for (const Act act : kActs) {
                    if ((!ownFolder && onSaveFolder(act)) || (ownFolder && onTemporaryFile(act)))
                        continue;
                    QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3").arg(roadName(road), stepName(step), actName(act))))
                        << int(road) << int(step) << int(act);
                }
            }
        }
    }
    void anotherUserActsAtEachStep()
    {
        QFETCH(int, road);
        QFETCH(int, step);
        QFETCH(int, act);
        if (::geteuid() != 0)
            QSKIP("acting as another user needs root");
        Scene scene;
        QVERIFY(scene.prepare(true));
        if (othersCannotReach(scene.folder))
            QSKIP("nobody cannot make names in the temporary folder");
        const Road theRoad = Road(road);
        const Act theAct = Act(act);
        const QByteArray ours = "our content " + QByteArray(40000, 'n');
        const FileIdentity expected = FileIdentity::of(scene.path);
        // Held to tell whether the old file still has a name anywhere.
        const int oldHandle = ::open(encoded(scene.path).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(oldHandle >= 0);
        const auto closeOld = qScopeGuard([oldHandle] { ::close(oldHandle); });

        SaveReport report;
        QVERIFY(inEndedProcess(
            [&] {
                SaveReport made;
                AtomicFile::setRefusalHook([theRoad](AtomicFile::Operation operation) { return refusal(theRoad, operation); });
                AtomicFile::setStepHook([&](AtomicFile::Step at, const QString& atPath) {
                    if (int(at) != step || made.reached++ > 0)
                        return;
                    const QString saveFolder = saveFolderAt(at, atPath, scene.folder);
                    made.oldLinksBefore = linksOf(oldHandle);
                    made.acted = actAsNobody(theAct, scene, saveFolder, saveFolder.isEmpty() ? atPath : QString(), &made.theirs);
                    made.oldLinksAfter = linksOf(oldHandle);
                });
                AtomicFile file(scene.path);
                made.committed = file.open(expected, FileRights()) && file.write(ours) && file.commit(expected);
                made.error = file.errorString();
                made.notice = file.notice();
                return made;
            },
            &report));
        const TheirActs& theirs = report.theirs;
        const QString outcome = QStringLiteral("%1; error \"%2\", notice \"%3\"; the folder holds %4")
                                    .arg(report.committed ? "saved" : "not saved", report.error, report.notice,
                                         entries(scene.folder).join(QLatin1String(", ")));
        QVERIFY2(report.reached == 1, qPrintable(QStringLiteral("the step was reached %1 times; ").arg(report.reached) + outcome));
        QVERIFY2(report.acted, qPrintable(outcome));

        // Without a folder of its own, the temporary file stands at a name the other user may
        // rename over, and what the exchange brings there may as well have come from the file's
        // name: the save can put neither back. Their file or link put at the temporary name after
        // the last check takes the file's place; put there after the exchange, or brought there
        // from the name, it is kept aside while the save's own file stays at the name, the save
        // failing.
        const bool replacing = step == int(AtomicFile::Step::Replacing);
        const bool afterTheLastCheck = replacing || step == int(AtomicFile::Step::Renamed) || step == int(AtomicFile::Step::ReadBack);
        const bool unguarded = theRoad == Road::NoFolder
            && ((onTemporaryFile(theAct) && afterTheLastCheck) || (replacing && putsAtName(theAct)));
        const bool unguardedIntoThePlace = unguarded && onTemporaryFile(theAct) && replacing;

        QString problem = scene.victimsChanged();
        QVERIFY2(problem.isEmpty(), qPrintable(problem + QStringLiteral("; ") + outcome));
        problem = theirsMissing(scene, theirs, unguardedIntoThePlace);
        QVERIFY2(problem.isEmpty(), qPrintable(problem + QStringLiteral("; ") + outcome));
        problem = keptUnnamed(scene.folder, report.error, report.notice);
        QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("%1 is named nowhere; ").arg(problem) + outcome));
        // What is kept is the old file or theirs, as the message says; the save's own file is
        // removed, never kept.
        const QStringList kept = keptFiles(scene.folder);
        for (const QString& name : kept) {
            const QString keptPath = scene.folder + QLatin1Char('/') + name;
            const bool keptOld = FileIdentity::ofEntry(keptPath).sameFile(expected);
            bool keptTheirs = false;
            for (const Object& object : theirs.made)
                keptTheirs = keptTheirs || object.isAt(keptPath);
            QVERIFY2(keptOld || keptTheirs, qPrintable(QStringLiteral("%1 is kept; ").arg(name) + outcome));
            if (!report.committed && kept.size() == 1)
                QVERIFY2(report.error == (keptOld ? oldKeptText(name) : othersKeptText(name)), qPrintable(outcome));
        }

        const FileIdentity atName = FileIdentity::ofEntry(scene.path);
        bool theirsAtName = false;
        for (const Object& object : theirs.made)
            theirsAtName = theirsAtName || object.isAt(scene.path);
        const bool oursAtName = isSaversRegularFile(scene.path) && fileContents(scene.path) == ours;
        if (report.committed) {
            // Once every check has passed, the name is theirs to change as at any other time.
            const bool actedAfterTheChecks = (step == int(AtomicFile::Step::Removing) || step == int(AtomicFile::Step::Finishing))
                && (putsAtName(theAct) || theAct == Act::Remove);
            QVERIFY2(oursAtName || (actedAfterTheChecks && (theirsAtName || (theAct == Act::Remove && !atName.exists()))),
                     qPrintable(outcome));
        } else {
            QVERIFY2(!report.error.isEmpty(), qPrintable(outcome));
            const bool oldAtName = atName.sameFile(expected) && fileContents(scene.path) == kOld;
            QVERIFY2(oldAtName || theirsAtName || (theAct == Act::Remove && !atName.exists()) || (unguarded && oursAtName),
                     qPrintable(outcome));
            // The old file, at the name, kept aside or where they moved it; or without a name
            // once their act took its last, or where the save's plain rename replaced it, as it
            // does where the file system gives it no second name.
            QStringList places = QStringList{scene.path} + keptPaths(scene.folder);
            if (!theirs.movedFromName.isEmpty())
                places << theirs.movedFromName;
            if (whereIs(expected, places).isEmpty()) {
                const bool theyTookTheLastName = report.oldLinksBefore > 0 && report.oldLinksAfter == 0;
                const bool replacedWithoutSecondName = report.oldLinksBefore == 0 && refusesLinks(theRoad);
                QVERIFY2(linksOf(oldHandle) == 0, qPrintable(QStringLiteral("the old file is hidden; ") + outcome));
                QVERIFY2(theyTookTheLastName || replacedWithoutSecondName,
                         qPrintable(QStringLiteral("the old file is lost; ") + outcome));
            }
        }
        const QStringList left = leftBehind(scene, theirs);
        QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("left behind: %1; ").arg(left.join(QLatin1String(", "))) + outcome));
        if (!theirs.movedSaveFolder.isEmpty())
            QVERIFY2(entries(theirs.movedSaveFolder).isEmpty(),
                     qPrintable(QStringLiteral("the save's folder, moved aside, holds %1; ")
                                    .arg(entries(theirs.movedSaveFolder).join(QLatin1String(", ")))
                                + outcome));

        QStringList before = entries(scene.folder);
        const bool ownOrNone = !atName.exists() || (isSaversRegularFile(scene.path) && !theirsAtName);
        const QByteArray later = "saved later";
        QCOMPARE(saveLater(scene.path, later, expected, theirsAtName, true), ownOrNone);
        if (ownOrNone) {
            QVERIFY(isSaversRegularFile(scene.path));
            QCOMPARE(fileContents(scene.path), later);
            if (!atName.exists()) {
                before << kFileName;
                before.sort();
            }
        } else {
            QVERIFY(FileIdentity::ofEntry(scene.path).sameFile(atName));
        }
        QCOMPARE(entries(scene.folder), before);
        problem = theirsMissing(scene, theirs, unguardedIntoThePlace) + scene.victimsChanged();
        QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("after a later save: ") + problem));
    }

    // Another user's object at the project's name, met by a save of root's or of a user who is not
    // the file's owner, on each way the program saves: the save writes nothing of theirs, follows
    // no link of theirs, replaces no file the saver may not write (root may write any), removes
    // nothing of a folder a save did not make, and writes a file anew with no more rights than the
    // document's own file gave. A refusal says why. A later save in a new process changes nothing
    // of theirs either.
    void anotherUsersObjectAtTheName_data()
    {
        QTest::addColumn<int>("saver");
        QTest::addColumn<int>("way");
        QTest::addColumn<int>("object");
        for (const Saver saver : {Saver::Root, Saver::Colleague}) {
            for (const Way way : {Way::Overwrite, Way::Whole, Way::SaveAsNew}) {
                for (const Theirs object : {Theirs::Unwritable, Theirs::Link, Theirs::RenamedFolder, Theirs::OwnMovedAway}) {
                    // A file written whole, or anew, has no document's own file to move away.
                    if (object == Theirs::OwnMovedAway && way != Way::Overwrite)
                        continue;
                    QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3").arg(saverName(saver), wayName(way), theirsName(object))))
                        << int(saver) << int(way) << int(object);
                }
            }
        }
    }
    void anotherUsersObjectAtTheName()
    {
        QFETCH(int, saver);
        QFETCH(int, way);
        QFETCH(int, object);
        if (::geteuid() != 0)
            QSKIP("acting as other users needs root");
        const Saver theSaver = Saver(saver);
        const Way theWay = Way(way);
        const Theirs theObject = Theirs(object);
        const bool root = theSaver == Saver::Root;
        const uid_t saverUid = root ? 0 : kColleague;

        QTemporaryDir shared;
        QTemporaryDir elsewhere;
        QVERIFY(shared.isValid() && elsewhere.isValid());
        const QString folder = shared.path();
        const QString path = shared.filePath(kFileName);
        // A link at a free name is planted in a sticky folder anybody may write, as in a shared
        // temporary folder (where nobody may rename over another's file).
        const bool sticky = theObject == Theirs::Link && theWay == Way::SaveAsNew;
        QVERIFY(::chmod(encoded(folder).constData(), sticky ? 01777 : 0777) == 0);
        QVERIFY(::chmod(encoded(elsewhere.path()).constData(), 0755) == 0);
        const QString victim = elsewhere.filePath(QStringLiteral("victim"));
        QVERIFY(writeFile(victim, kVictim) && ::chmod(encoded(victim).constData(), 0666) == 0);
        const FileIdentity victimBefore = FileIdentity::ofEntry(victim);

        // The document's file: root's, or its author's in the colleague's group; private where it
        // is moved away.
        const bool private_ = theObject == Theirs::OwnMovedAway;
        const mode_t documentMode = private_ ? (root ? 0600 : 0660) : (root ? 0644 : 0664);
        if (theWay != Way::SaveAsNew) {
            QVERIFY(writeFile(path, kOld));
            QVERIFY(::chown(encoded(path).constData(), root ? 0 : kAuthor, root ? 0 : kClass) == 0);
            QVERIFY(::chmod(encoded(path).constData(), documentMode) == 0);
        }
        // The saver's own folder, looking as much like a save's as a folder can.
        const QString notes = shared.filePath(QStringLiteral("notes"));
        const QString leftoverName = folder + QLatin1Char('/') + AtomicFile::temporaryPrefix(kFileName) + QStringLiteral("999999999-x");
        const QMap<QString, QByteArray> notesContents = {{"new", "notes 1"}, {"old", "notes 2"}, {"mark", "notes 3"}};
        if (theObject == Theirs::RenamedFolder) {
            QVERIFY(::mkdir(encoded(notes).constData(), 0700) == 0);
            for (auto it = notesContents.cbegin(); it != notesContents.cend(); ++it)
                QVERIFY(writeFile(notes + QLatin1Char('/') + it.key(), it.value()));
            for (const QString& name : QStringList{notes} + QStringList{"new", "old", "mark"}.replaceInStrings(QRegularExpression("^"), notes + "/"))
                QVERIFY(::chown(encoded(name).constData(), saverUid, root ? 0 : kClass) == 0);
        }
        const QByteArray staging = encoded(shared.filePath(kTheirStaging));
        const QByteArray name = encoded(path);
        const QString moved = shared.filePath(kTheirMoved);

        const QByteArray ours = "our content " + QByteArray(30000, 'o');
        SaveReport report;
        QVERIFY(inEndedProcess(
            [&] {
                SaveReport made;
                if (!becomeSaver(theSaver))
                    return made;
                // The document's own file as the editor last read it.
                FileIdentity own;
                FileRights ownRights;
                if (theWay != Way::SaveAsNew) {
                    const int handle = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
                    own = FileIdentity::ofHandle(handle);
                    ownRights = FileRights::of(handle);
                    ::close(handle);
                }
                // Before the save.
                switch (theObject) {
                case Theirs::Link:
                    made.acted = asNobody([&] {
                        return ::symlink(encoded(victim).constData(), staging.constData()) == 0
                            && ::rename(staging.constData(), name.constData()) == 0;
                    });
                    break;
                case Theirs::RenamedFolder:
                    made.acted = asNobody([&] { return ::rename(encoded(notes).constData(), encoded(leftoverName).constData()) == 0; });
                    break;
                case Theirs::OwnMovedAway:
                    made.acted = asNobody([&] { return ::rename(name.constData(), encoded(moved).constData()) == 0; });
                    break;
                case Theirs::Unwritable:
                    break;
                }
                // Once the save began.
                AtomicFile::setStepHook([&](AtomicFile::Step at, const QString&) {
                    if (theObject != Theirs::Unwritable || at != AtomicFile::Step::Created || made.reached++ > 0)
                        return;
                    made.acted = asNobody([&] {
                        return makeFile(staging, kTheirs) && ::chmod(staging.constData(), 0600) == 0
                            && ::rename(staging.constData(), name.constData()) == 0;
                    });
                });
                AtomicFile file(path);
                const bool opened = theWay == Way::Whole ? file.open() : file.open(own, ownRights);
                if (opened && file.write(ours)) {
                    if (theWay == Way::Whole)
                        made.committed = file.commit();
                    else
                        made.committed = file.commit(FileIdentity::of(path));
                }
                made.error = file.errorString();
                made.notice = file.notice();
                return made;
            },
            &report));
        const QString outcome = QStringLiteral("%1; error \"%2\", notice \"%3\"; the folder holds %4")
                                    .arg(report.committed ? "saved" : "not saved", report.error, report.notice,
                                         entries(folder).join(QLatin1String(", ")));
        QVERIFY2(report.acted, qPrintable(outcome));
        QVERIFY2(FileIdentity::ofEntry(victim) == victimBefore && fileContents(victim) == kVictim,
                 qPrintable(QStringLiteral("the file a link leads to was written; ") + outcome));

        const FileIdentity atName = FileIdentity::ofEntry(path);
        // What stands at the name, and what else is left, as each object should leave it.
        const auto checkTheirs = [&](const QString& when) {
            const QString where = when + outcome;
            QVERIFY2(FileIdentity::ofEntry(victim) == victimBefore && fileContents(victim) == kVictim, qPrintable(where));
            switch (theObject) {
            case Theirs::Unwritable:
                if (!root) {
                    QVERIFY2(atName.owner() == kNobody && fileContents(path) == kTheirs && modeOf(path) == 0600, qPrintable(where));
                }
                break;
            case Theirs::Link:
                QVERIFY2(atName.isLink() && FileIdentity::ofEntry(path).sameFile(atName)
                             && QFile::symLinkTarget(path) == QFileInfo(victim).absoluteFilePath(),
                         qPrintable(where));
                break;
            case Theirs::RenamedFolder:
                QCOMPARE(contentsOf(leftoverName), notesContents);
                QCOMPARE(FileIdentity::ofEntry(leftoverName).owner(), quint32(saverUid));
                break;
            case Theirs::OwnMovedAway:
                QCOMPARE(fileContents(moved), kOld);
                break;
            }
        };
        checkTheirs(QString());
        if (QTest::currentTestFailed())
            return;

        const bool refusedAsUnwritable = theObject == Theirs::Unwritable && !root;
        if (refusedAsUnwritable) {
            QVERIFY2(!report.committed, qPrintable(outcome));
            QCOMPARE(report.error, AtomicFile::tr("你没有写入 %1 的权限：文件没有被替换。用“另存为”保存到其他名称可以保留你的工作。").arg(kFileName));
        } else if (theObject == Theirs::Link) {
            QVERIFY2(!report.committed, qPrintable(outcome));
            QCOMPARE(report.error, QuorinTest::linkRefusalText(path, QStringLiteral("nobody (65534)"), victim));
        } else {
            QVERIFY2(report.committed, qPrintable(outcome));
            QCOMPARE(fileContents(path), ours);
            QCOMPARE(atName.owner(), quint32(saverUid));
            // Nobody gains: the other user may write nothing of the saver's, and the document's
            // private file written anew gives nothing to others, nor more to anybody.
            QVERIFY2(!nobodyMayOpen(path, O_WRONLY), qPrintable(outcome));
            if (theObject == Theirs::OwnMovedAway) {
                QVERIFY2(!nobodyMayOpen(path, O_RDONLY), qPrintable(outcome));
                QVERIFY2((modeOf(path) & ~int(documentMode)) == 0, qPrintable(QStringLiteral("mode %1; ").arg(modeOf(path), 0, 8) + outcome));
                // Named, the document's owner alone, with no more than it had.
                const QRegularExpressionMatch named =
                    QRegularExpression(QStringLiteral("user:(\\d+):(...)")).match(QuorinTest::rightsOf(path));
                QVERIFY2(!named.hasMatch() || (named.captured(1) == QString::number(kAuthor) && !root),
                         qPrintable(QuorinTest::rightsOf(path)));
            }
        }
        // Nothing left behind but what was there and what the other user made.
        QStringList expected = QStringList{kFileName};
        if (theObject == Theirs::RenamedFolder)
            expected << QFileInfo(leftoverName).fileName();
        if (theObject == Theirs::OwnMovedAway)
            expected << kTheirMoved;
        expected.sort();
        QCOMPARE(entries(folder), expected);

        // A later save of the same saver in a new process, as the editor's next Save.
        SaveReport later;
        QVERIFY(inEndedProcess(
            [&] {
                SaveReport made;
                if (!becomeSaver(theSaver))
                    return made;
                AtomicFile file(path);
                made.committed = file.open() && file.write("saved later") && file.commit(FileIdentity::of(path));
                made.error = file.errorString();
                return made;
            },
            &later));
        QCOMPARE(later.committed, !refusedAsUnwritable && theObject != Theirs::Link);
        checkTheirs(QStringLiteral("after a later save: "));
        QCOMPARE(entries(folder), expected);
    }

    // A user who is not the file's owner saves it while another user acts: in a sticky folder
    // (where only a file's owner, the folder's owner or root may replace it) the save of anyone
    // else is refused before anything is written, saying why and that Save As keeps the work, while
    // the folder's owner and root save; where another user puts a folder of theirs at the name
    // right before the exchange (which cannot move it), the save fails as changed by another
    // program. Either way the file, or their folder, stays as it was.
    void colleagueMeetsTheFolderRules_data()
    {
        QTest::addColumn<bool>("sticky");
        QTest::addColumn<int>("saver");
        QTest::addColumn<uint>("folderOwner");
        QTest::newRow("sticky folder") << true << int(Saver::Colleague) << 0u;
        QTest::newRow("sticky folder of the saver's own") << true << int(Saver::Colleague) << uint(kColleague);
        QTest::newRow("sticky folder, root saving") << true << int(Saver::Root) << uint(kNobody);
        QTest::newRow("their folder before the exchange") << false << int(Saver::Colleague) << 0u;
    }
    void colleagueMeetsTheFolderRules()
    {
        QFETCH(bool, sticky);
        QFETCH(int, saver);
        QFETCH(uint, folderOwner);
        if (::geteuid() != 0)
            QSKIP("acting as other users needs root");
        QTemporaryDir shared;
        QVERIFY(shared.isValid());
        const QString path = shared.filePath(kFileName);
        QVERIFY(::chmod(encoded(shared.path()).constData(), sticky ? 01777 : 0777) == 0);
        QVERIFY(::chown(encoded(shared.path()).constData(), folderOwner, folderOwner == 0 ? 0 : kNoGroup) == 0);
        QVERIFY(writeFile(path, kOld));
        QVERIFY(::chown(encoded(path).constData(), kAuthor, kClass) == 0 && ::chmod(encoded(path).constData(), 0664) == 0);
        const QByteArray name = encoded(path);
        const QByteArray moved = encoded(shared.filePath(kTheirMoved));
        SaveReport report;
        QVERIFY(inEndedProcess(
            [&] {
                SaveReport made;
                if (!becomeSaver(Saver(saver)))
                    return made;
                AtomicFile::setStepHook([&](AtomicFile::Step at, const QString&) {
                    ++made.reached;
                    if (!sticky && at == AtomicFile::Step::Replacing)
                        made.acted = asNobody([&] { return ::rename(name.constData(), moved.constData()) == 0 && makeFolder(name); });
                });
                const FileIdentity own = FileIdentity::of(path);
                AtomicFile file(path);
                made.committed = file.open(own, FileRights()) && file.write("ours") && file.commit(own);
                made.error = file.errorString();
                return made;
            },
            &report));
        const bool refused = sticky && saver == int(Saver::Colleague) && folderOwner != kColleague;
        if (sticky && !refused) {
            QVERIFY2(report.committed, qPrintable(report.error));
            QCOMPARE(fileContents(path), QByteArray("ours"));
            QCOMPARE(entries(shared.path()), QStringList{kFileName});
            return;
        }
        QVERIFY(!report.committed);
        if (sticky) {
            QCOMPARE(report.reached, 0);
            QCOMPARE(report.error, AtomicFile::tr("在这个文件夹中只有文件的所有者才能替换它，而 %1 不属于你：文件没有被替换。用“另存为”保存到其他名称可以保留你的工作。")
                                       .arg(kFileName));
            QCOMPARE(fileContents(path), kOld);
            QCOMPARE(entries(shared.path()), QStringList{kFileName});
        } else {
            QVERIFY(report.acted);
            QCOMPARE(report.error, changedText());
            QCOMPARE(contentsOf(path), kMadeFolder);
            QCOMPARE(FileIdentity::ofEntry(path).owner(), quint32(kNobody));
            QCOMPARE(fileContents(QFile::decodeName(moved)), kOld);
            QCOMPARE(entries(shared.path()), (QStringList{kFileName, kTheirMoved}));
        }
    }

    // Each check that keeps a save from replacing a file it may not, or one it did not find, is
    // the only one that stands between the save and the harm at some moment, another user's act
    // coming right after the check before it: the question whether the saver may write the file
    // found, asked again as the commit begins (where the file, once exchanged, would not go back),
    // asked of the file taken out by the exchange, and asked right before the rename where the
    // names cannot be exchanged, by name or, where it has one, of the old file's second name, which
    // no other user can change (a file the saver may write, put at the name for that question
    // alone, does not answer it); and the look at the name right before that rename, once the old
    // file has its second name. A file renamed over the name, or whose ACL takes the saver's right
    // to write it away (its bits the same, as the name alone shows them), stays at the name as it
    // is, the save refused or failing as changed. The file is written whole where it lends its
    // rights (a change of its ACL then shows as another program's); saved over after the Overwrite
    // question otherwise.
    void eachLastCheckStandsAlone_data()
    {
        QTest::addColumn<int>("saver");
        QTest::addColumn<int>("moment");
        QTest::addColumn<int>("blow");
        QTest::addColumn<int>("road");
        QTest::addColumn<bool>("exchangeBackFails");
        QTest::newRow("their private file renamed over once begun, the exchange back failing")
            << int(Saver::Colleague) << int(Moment::Begun) << int(Blow::TheirPrivateFile) << int(Road::Exchange) << true;
        QTest::newRow("the right to write taken away before the exchange")
            << int(Saver::Colleague) << int(Moment::BeforeThePlace) << int(Blow::WriteTakenAway) << int(Road::Exchange) << false;
        QTest::newRow("the right to write taken away before the rename, no hard links")
            << int(Saver::Colleague) << int(Moment::BeforeThePlace) << int(Blow::WriteTakenAway) << int(Road::NoExchangeNoLinks)
            << false;
        QTest::newRow("the right to write taken away after the hard link, another file at the name for the question")
            << int(Saver::Colleague) << int(Moment::AfterTheHardLink) << int(Blow::WriteTakenAway) << int(Road::NoExchange) << false;
        QTest::newRow("another file renamed over the name after the hard link")
            << int(Saver::Root) << int(Moment::AfterTheHardLink) << int(Blow::OtherFile) << int(Road::NoExchange) << false;
    }
    void eachLastCheckStandsAlone()
    {
        QFETCH(int, saver);
        QFETCH(int, moment);
        QFETCH(int, blow);
        QFETCH(int, road);
        QFETCH(bool, exchangeBackFails);
        if (::geteuid() != 0)
            QSKIP("acting as other users needs root");
        const Moment when = Moment(moment);
        const Blow what = Blow(blow);
        const bool traced = when == Moment::AfterTheHardLink;
        if (traced && !SyscallTracer::unavailable().isEmpty())
            QSKIP(qPrintable(SyscallTracer::unavailable()));
        QTemporaryDir shared;
        QVERIFY(shared.isValid() && ::chmod(encoded(shared.path()).constData(), 0777) == 0);
        const QString path = shared.filePath(kFileName);
        const QByteArray name = encoded(path);
        // Another user's file that the colleague may write through a named entry of its ACL; the
        // entry changed, its bits stay 0664.
        const auto colleagueMay = [](const char* rights) {
            return QByteArray("u::rw-,u:") + QByteArray::number(kColleague) + ':' + rights + ",g::r--,m::rw-,o::r--";
        };
        QVERIFY(writeFile(path, kOld) && ::chown(name.constData(), kNobody, kNoGroup) == 0);
        if (!QuorinTest::setAcl(path, colleagueMay("rw-")))
            QSKIP(qPrintable(QStringLiteral("this file system takes no ACL: ") + qt_error_string(errno)));
        const QByteArray staging = encoded(shared.filePath(kTheirStaging));
        if (what != Blow::WriteTakenAway) {
            QVERIFY(writeFile(QFile::decodeName(staging), kTheirs));
            if (what == Blow::TheirPrivateFile)
                QVERIFY(::chown(staging.constData(), kNobody, kNoGroup) == 0 && ::chmod(staging.constData(), 0600) == 0);
        }
        const FileIdentity original = FileIdentity::ofEntry(path);
        const FileIdentity theirs = FileIdentity::ofEntry(QFile::decodeName(staging));
        const auto act = [&] {
            if (what == Blow::WriteTakenAway)
                return QuorinTest::setAcl(path, colleagueMay("r--")) && modeOf(path) == 0664;
            return ::rename(staging.constData(), name.constData()) == 0;
        };
        const bool overwrite = what == Blow::WriteTakenAway;

        const auto save = [&] {
            SaveReport made;
            if (!becomeSaver(Saver(saver)))
                return made;
            int exchanges = 0;
            AtomicFile::setRefusalHook([&](AtomicFile::Operation operation) {
                if (operation == AtomicFile::Operation::Exchange && exchangeBackFails && exchanges++ > 0)
                    return EIO;
                return refusal(Road(road), operation);
            });
            AtomicFile::setStepHook([&](AtomicFile::Step at, const QString&) {
                const bool now = (when == Moment::Begun && at == AtomicFile::Step::Created)
                    || (when == Moment::BeforeThePlace && at == AtomicFile::Step::Replacing);
                if (now && made.reached++ == 0)
                    made.acted = asNobody(act);
            });
            // Over a file the document never read, after the Overwrite question; or written whole.
            const FileIdentity found = FileIdentity::of(path);
            AtomicFile file(path);
            if (overwrite)
                made.committed = file.open(FileIdentity(), FileRights()) && file.write("ours") && file.commit(found);
            else
                made.committed = file.open() && file.write("ours") && file.commit();
            made.error = file.errorString();
            return made;
        };
        SaveReport report;
        if (traced) {
            // Right after the old file's second name is made in the save's folder; where the right
            // to write is taken away, a file the saver may write then stands at the name while the
            // save asks whether it may write the old file, and the old file is back right after.
            const QString aside = shared.filePath(kTheirMoved);
            const QString writable = shared.filePath(kTheirStaging);
            if (what == Blow::WriteTakenAway) {
                QVERIFY(writeFile(writable, kTheirs) && ::chown(encoded(writable).constData(), kNobody, kNoGroup) == 0);
                QVERIFY(QuorinTest::setAcl(writable, colleagueMay("rw-")));
            }
            enum { AwaitingLink, AfterLink, Acted, Swapped, Done, Failed } stage = AwaitingLink;
            const QByteArray asideName = encoded(aside);
            const QRegularExpression saveFolder(QStringLiteral("^") + QRegularExpression::escape(AtomicFile::temporaryPrefix(kFileName)));
            const auto onCall = [&](long number) {
                const QString call = SyscallTracer::nameOf(number);
                if (stage == AfterLink) {
                    for (const QString& folder : entries(shared.path()).filter(saveFolder)) {
                        if (FileIdentity::ofEntry(shared.filePath(folder) + QStringLiteral("/old")).exists())
                            stage = act() ? Acted : Failed;
                    }
                } else if (stage == Acted && what == Blow::WriteTakenAway && call.startsWith(QLatin1String("faccessat"))) {
                    stage = ::rename(name.constData(), asideName.constData()) == 0
                            && ::rename(encoded(writable).constData(), name.constData()) == 0
                        ? Swapped
                        : Failed;
                    return;
                } else if (stage == Swapped) {
                    stage = ::rename(asideName.constData(), name.constData()) == 0 ? Done : Failed;
                }
                if (stage == AwaitingLink || stage == AfterLink)
                    stage = call == QLatin1String("linkat") || call == QLatin1String("link") ? AfterLink : AwaitingLink;
            };
            QString tracerError;
            QVERIFY2(inTracedProcess(save, onCall, &report, &tracerError), qPrintable(tracerError));
            report.acted = what == Blow::WriteTakenAway ? stage == Done : stage == Acted;
        } else {
            QVERIFY(inEndedProcess(save, &report));
        }
        const QString outcome = QStringLiteral("%1; error \"%2\"; the folder holds %3")
                                    .arg(report.committed ? "saved" : "not saved", report.error,
                                         entries(shared.path()).join(QLatin1String(", ")));
        QVERIFY2(report.acted, qPrintable(outcome));
        QVERIFY2(!report.committed, qPrintable(outcome));
        const FileIdentity atName = FileIdentity::ofEntry(path);
        if (what == Blow::OtherFile) {
            // The old file, which the act took from its name, kept under a name the message gives.
            const QStringList kept = keptFiles(shared.path());
            QCOMPARE(kept.size(), 1);
            QCOMPARE(report.error, oldKeptText(kept.first()));
            QCOMPARE(fileContents(shared.filePath(kept.first())), kOld);
            QVERIFY(atName.sameFile(theirs));
            QCOMPARE(fileContents(path), kTheirs);
            QCOMPARE(entries(shared.path()), (QStringList{kept.first(), kFileName}));
            return;
        }
        const QString refusal = AtomicFile::tr("你没有写入 %1 的权限：文件没有被替换。用“另存为”保存到其他名称可以保留你的工作。").arg(kFileName);
        QCOMPARE(atName.owner(), quint32(kNobody));
        QVERIFY(atName.sameFile(what == Blow::TheirPrivateFile ? theirs : original));
        QCOMPARE(fileContents(path), what == Blow::TheirPrivateFile ? kTheirs : kOld);
        // Moved off its name and back after its second name was made, the old file may keep that
        // name beside it as well, which the message then gives; nothing else is kept.
        const QStringList kept = keptFiles(shared.path());
        const bool movedBack = traced && what == Blow::WriteTakenAway;
        QVERIFY2(kept.isEmpty() || (movedBack && kept.size() == 1), qPrintable(outcome));
        for (const QString& keptName : kept)
            QVERIFY2(FileIdentity::ofEntry(shared.filePath(keptName)).sameFile(original) && report.error.contains(keptName),
                     qPrintable(outcome));
        QVERIFY2(kept.isEmpty() ? report.error == refusal : report.error.startsWith(refusal + QLatin1Char('\n')), qPrintable(outcome));
        QStringList expected = QStringList{kFileName} + kept;
        expected.sort();
        QCOMPARE(entries(shared.path()), expected);
    }

    // The exchange fails with ENOENT where the file was removed right before it, and the commit
    // finds none where it was removed before: the save writes its file as a new one. Refused with
    // ENOENT while the file still stands, it fails with that reason and the file stays.
    void exchangeFindsNoFile_data()
    {
        QTest::addColumn<int>("road");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<bool>("beforeCommit");
        for (const Road road : {Road::Exchange, Road::NoFolder}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, removed").arg(roadName(road)))) << int(road) << true << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, removed before the commit").arg(roadName(road))))
                << int(road) << true << true;
            QTest::newRow(qPrintable(QStringLiteral("%1, refused while it stands").arg(roadName(road))))
                << int(road) << false << false;
        }
    }
    void exchangeFindsNoFile()
    {
        QFETCH(int, road);
        QFETCH(bool, removed);
        QFETCH(bool, beforeCommit);
        Scene scene;
        QVERIFY(scene.prepare(true));
        // A colleague may write it too: the file written anew gives nobody but the saver a right.
        QVERIFY(QuorinTest::setAcl(scene.path, "u::rw-,u:65534:rw-,g::r--,m::rw-,o::r--"));
        const FileIdentity expected = FileIdentity::of(scene.path);
        bool acted = false;
        AtomicFile::setRefusalHook([&](AtomicFile::Operation operation) {
            if (operation == AtomicFile::Operation::Exchange && !removed)
                return ENOENT;
            return refusal(Road(road), operation);
        });
        AtomicFile::setStepHook([&](AtomicFile::Step at, const QString&) {
            if (at == AtomicFile::Step::Replacing && removed && !beforeCommit)
                acted = QFile::remove(scene.path);
        });
        const auto unhook = qScopeGuard([] {
            AtomicFile::setStepHook(nullptr);
            AtomicFile::setRefusalHook(nullptr);
        });
        AtomicFile file(scene.path);
        QVERIFY(file.open(expected, FileRights()));
        QVERIFY(file.write("new"));
        if (beforeCommit)
            acted = QFile::remove(scene.path);
        const bool committed = file.commit(expected);
        QCOMPARE(acted, removed);
        QVERIFY2(committed == removed, qPrintable(file.errorString()));
        if (removed) {
            QVERIFY(isSaversRegularFile(scene.path));
            QCOMPARE(fileContents(scene.path), QByteArray("new"));
            // Written anew where the file was gone: the saver's alone, and the notice says so.
            QCOMPARE(file.notice(), QuorinTest::writtenAnewText(kFileName));
            QCOMPARE(QuorinTest::rightsOf(scene.path),
                     QStringLiteral("%1:%2 0600 [user::rw-,group::---,other::---]").arg(::geteuid()).arg(::getegid()));
        } else {
            QCOMPARE(file.errorString(), QuorinTest::errorText(kFileName, ENOENT));
            QVERIFY(FileIdentity::ofEntry(scene.path) == expected);
            QCOMPARE(fileContents(scene.path), kOld);
        }
        QCOMPARE(entries(scene.folder), QStringList{kFileName});
    }

    // A link or a folder that a program of the saver's own puts at the temporary name in the
    // save's folder right after the rename (moving out the old file that the exchange put there)
    // is never removed, by this save or a later one: it is put back at the file's name or kept
    // under a name the message gives, and no save's folder is left holding it.
    void sameUserActsInTheSaveFolder_data()
    {
        QTest::addColumn<int>("road");
        QTest::addColumn<bool>("link");
        for (const Road road : kRoads) {
            if (road == Road::NoFolder)
                continue;
            QTest::newRow(qPrintable(QStringLiteral("%1, link").arg(roadName(road)))) << int(road) << true;
            QTest::newRow(qPrintable(QStringLiteral("%1, folder").arg(roadName(road)))) << int(road) << false;
        }
    }
    void sameUserActsInTheSaveFolder()
    {
        QFETCH(int, road);
        QFETCH(bool, link);
        Scene scene;
        QVERIFY(scene.prepare(true));
        const FileIdentity expected = FileIdentity::of(scene.path);
        const QString movedOld = scene.elsewhere.filePath(QStringLiteral("old, moved out"));
        FileIdentity put;
        bool acted = false;
        AtomicFile::setRefusalHook([road](AtomicFile::Operation operation) { return refusal(Road(road), operation); });
        AtomicFile::setStepHook([&](AtomicFile::Step at, const QString& temporary) {
            if (at != AtomicFile::Step::Renamed)
                return;
            const QByteArray name = encoded(temporary);
            acted = (!FileIdentity::ofEntry(temporary).exists() || ::rename(name.constData(), encoded(movedOld).constData()) == 0)
                && (link ? ::symlink(encoded(scene.victim).constData(), name.constData()) == 0 : makeFolder(name));
            put = FileIdentity::ofEntry(temporary);
        });
        const auto unhook = qScopeGuard([] {
            AtomicFile::setStepHook(nullptr);
            AtomicFile::setRefusalHook(nullptr);
        });
        AtomicFile file(scene.path);
        QVERIFY(file.open(expected, FileRights()));
        QVERIFY(file.write("new"));
        const bool committed = file.commit(expected);
        AtomicFile::setStepHook(nullptr);
        AtomicFile::setRefusalHook(nullptr);
        const QString outcome = QStringLiteral("%1; error \"%2\", notice \"%3\"; the folder holds %4")
                                    .arg(committed ? "saved" : "not saved", file.errorString(), file.notice(),
                                         entries(scene.folder).join(QLatin1String(", ")));
        QVERIFY(acted);
        QVERIFY2(scene.victimsChanged().isEmpty(), qPrintable(scene.victimsChanged() + QStringLiteral("; ") + outcome));
        const QString at = whereIs(put, QStringList{scene.path} + keptPaths(scene.folder));
        QVERIFY2(!at.isEmpty(), qPrintable(QStringLiteral("what was put at the temporary name is neither at the name nor "
                                                          "kept aside; ")
                                           + outcome));
        const QString unnamed = keptUnnamed(scene.folder, file.errorString(), file.notice());
        QVERIFY2(unnamed.isEmpty(), qPrintable(QStringLiteral("%1 is named nowhere; ").arg(unnamed) + outcome));
        QStringList expectedEntries = QStringList{kFileName} + keptFiles(scene.folder);
        expectedEntries.sort();
        QCOMPARE(entries(scene.folder), expectedEntries);

        for (const bool newProcess : {false, true}) {
            saveLater(scene.path, "saved later", expected, false, newProcess);
            QVERIFY2(FileIdentity::ofEntry(at).sameFile(put), newProcess ? "after a later save in a new process" : "after a later save");
            QVERIFY(link || contentsOf(at) == kMadeFolder);
            QVERIFY(scene.victimsChanged().isEmpty());
        }
    }

    // A file another program makes where none stood, right before the save puts its own file
    // there (after the last check; or, where neither a rename without replacing nor a hard link
    // is possible, in the last call before the plain rename), fails the save and stays.
    void fileMadeWhereNoneStood_data()
    {
        QTest::addColumn<int>("road");
        QTest::addColumn<bool>("lastCall");
        for (const Road road : kRoads)
            QTest::newRow(qPrintable(QStringLiteral("%1, after the last check").arg(roadName(road)))) << int(road) << false;
        QTest::newRow("no rename flags, no links, in the last call before the rename") << int(Road::NoFlagsNoLinks) << true;
    }
    void fileMadeWhereNoneStood()
    {
        QFETCH(int, road);
        QFETCH(bool, lastCall);
        Scene scene;
        QVERIFY(scene.prepare(false));
        FileIdentity theirs;
        const auto make = [&] {
            if (!theirs.exists() && writeFile(scene.path, kTheirs))
                theirs = FileIdentity::ofEntry(scene.path);
        };
        AtomicFile::setRefusalHook([&](AtomicFile::Operation operation) {
            if (lastCall && operation == AtomicFile::Operation::HardLink)
                make();
            return refusal(Road(road), operation);
        });
        AtomicFile::setStepHook([&](AtomicFile::Step at, const QString&) {
            if (!lastCall && at == AtomicFile::Step::Replacing)
                make();
        });
        const auto unhook = qScopeGuard([] {
            AtomicFile::setStepHook(nullptr);
            AtomicFile::setRefusalHook(nullptr);
        });
        AtomicFile file(scene.path);
        QVERIFY(file.open(FileIdentity(), FileRights()));
        QVERIFY(file.write("new"));
        QVERIFY(!file.commit(FileIdentity()));
        QVERIFY(theirs.exists());
        QCOMPARE(file.errorString(), changedText());
        QVERIFY(FileIdentity::ofEntry(scene.path) == theirs);
        QCOMPARE(fileContents(scene.path), kTheirs);
        QCOMPARE(entries(scene.folder), QStringList{kFileName});
    }

    // Where the old file, which the save must keep aside once another program renamed its own
    // file over the name, cannot be moved out of its way (the move refused), it stays where it
    // stands: in the save's folder, then left to its owner to read alone (mode 0500), or at the
    // temporary name beside the file. The message says where; no later save removes it, neither
    // of the same process nor of a new one once that process has ended.
    void keptWhereItStandsWhenItCannotMove_data()
    {
        QTest::addColumn<int>("road");
        QTest::newRow("own folder") << int(Road::Exchange);
        QTest::newRow("no folder") << int(Road::NoFolder);
    }
    void keptWhereItStandsWhenItCannotMove()
    {
        QFETCH(int, road);
        Scene scene;
        QVERIFY(scene.prepare(true));
        const FileIdentity expected = FileIdentity::of(scene.path);
        const QByteArray later = "saved later";
        SaveReport report;
        QVERIFY(inEndedProcess(
            [&] {
                SaveReport made;
                AtomicFile::setRefusalHook([road](AtomicFile::Operation operation) {
                    return operation == AtomicFile::Operation::NoReplace ? EACCES : refusal(Road(road), operation);
                });
                AtomicFile::setStepHook([&](AtomicFile::Step at, const QString&) {
                    if (at == AtomicFile::Step::Renamed && made.reached++ == 0)
                        made.acted = QuorinTest::renameOver(scene.path, kTheirs);
                });
                {
                    AtomicFile file(scene.path);
                    made.committed = file.open(expected, FileRights()) && file.write("new") && file.commit(expected);
                    made.error = file.errorString();
                    made.kept = file.keptFile();
                }
                AtomicFile::setStepHook(nullptr);
                AtomicFile::setRefusalHook(nullptr);
                const FileIdentity held = FileIdentity::ofEntry(made.kept);
                made.savedAgain = saveLater(scene.path, later, expected, false, false)
                    && FileIdentity::ofEntry(made.kept).sameFile(held);
                return made;
            },
            &report));
        QVERIFY(report.acted);
        QVERIFY(!report.committed);

        const QString held = report.kept;
        QVERIFY2(FileIdentity::ofEntry(held).sameFile(expected), qPrintable(held));
        QCOMPARE(fileContents(held), kOld);
        const QString holder = QFileInfo(held).absolutePath();
        const bool ownFolder = Road(road) != Road::NoFolder;
        // Open again to its owner, so that the temporary folder can be removed.
        const auto reopen = qScopeGuard([&] {
            if (ownFolder)
                ::chmod(encoded(holder).constData(), 0700);
        });
        QCOMPARE(holder != scene.folder, ownFolder);
        const QString shown = QFileInfo(ownFolder ? holder : held).fileName();
        QVERIFY(shown.startsWith(AtomicFile::temporaryPrefix(kFileName)));
        if (ownFolder) {
            QCOMPARE(modeOf(holder), 0500);
            QCOMPARE(entries(holder), QStringList{QFileInfo(held).fileName()});
        }
        QVERIFY2(report.savedAgain, "a later save of the same process");
        QCOMPARE(fileContents(scene.path), later);
        const QStringList left = entries(scene.folder);
        QCOMPARE(left, (QStringList{shown, kFileName}));

        QVERIFY(saveLater(scene.path, "saved once more", expected, false, true));
        QCOMPARE(fileContents(scene.path), QByteArray("saved once more"));
        QVERIFY2(FileIdentity::ofEntry(held).sameFile(expected), "a later save of a new process");
        QCOMPARE(fileContents(held), kOld);
        QCOMPARE(entries(scene.folder), left);
        if (ownFolder)
            QCOMPARE(modeOf(holder), 0500);
        // The name the user looks for beside the file.
        QVERIFY2(report.error.contains(shown), qPrintable(report.error));
    }
};

QUORIN_TEST_MAIN(TestAtomicFileOthers)
#include "tst_atomicfileothers.moc"
