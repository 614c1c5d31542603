#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

#include <sys/acl.h>

// What the tests of saving read of files: rights as one text, the ACL set from text, the messages
// a save fails with, and what a folder holds once a FUSE mount has let go of its files.
namespace QuorinTest {

// Owner, group, permission bits and access ACL of what stands at the path (a link not followed),
// as "owner:group mode [ACL]" with numeric ids; the default ACL too, for a folder; "none" for
// nothing.
QString rightsOf(const QString& path);
// Sets the ACL given as text on the file (ACL_TYPE_DEFAULT on a folder); errno where it cannot.
bool setAcl(const QString& path, const QByteArray& text, acl_type_t type = ACL_TYPE_ACCESS);
// The permission bits of what stands at the path, set-user-id, set-group-id and sticky bit among
// them; -1 when it cannot be told.
int modeOf(const QString& path);

// A set of requests on a file (bit r set where the request r, of read 4, write 2 and execute 1,
// is granted; negative for unknown): its widest requests, those within no other of the set,
// reading first; and whether one entry of an ACL grants it, every request within its widest one.
QVector<quint32> widestOf(qint64 set);
bool isOneEntry(qint64 set);

// The failure of a save that another program got in the way of, without and with the name a file
// was kept under (the old file, or the other program's).
QString changedText();
QString oldKeptText(const QString& kept);
QString othersKeptText(const QString& kept);
// The failure of a save for an error of the file system, naming the file.
QString errorText(const QString& fileName, int error);
// The notice of a save whose file gives fewer rights than the file it replaced.
QString fewerRightsText();
// The notice of a file written anew where the file expected was gone, now the saver's alone.
QString writtenAnewText(const QString& fileName);
// The refusal of a link that neither the saver nor the folder's owner owns: where the link really
// is, its owner's name and number, and its target as written.
QString linkRefusalText(const QString& linkPath, const QString& owner, const QString& target);

// The names in the folder, hidden ones among them, once a FUSE mount has removed the files it kept
// under hidden names (".fuse_hidden…") until their last handle closed, which it learns a moment
// after the close, also after the process that held them has ended.
QStringList entriesOnceReleased(const QString& folder);

// What a save of the bytes over the file at the path (or as a new file there), as the editor saves
// its document, says: "saved" or "failed", its error, its notice.
QStringList savedOver(const QString& path, const QByteArray& bytes);

// For a process of the test's own (inEndedProcess), as root: takes it into a mount namespace of its
// own where /proc is not mounted, as in a container or a sandbox. Empty, or why it cannot.
QString leaveProc();
// For such a process: the system call of that number fails with the error from now on, as on a
// kernel without it (a seccomp filter). Empty, or why it cannot.
QString refuseCall(long number, int error);

// Runs the work in a process of its own, which then ends (as a program that saved does), and gives
// the bytes it returned; false where the process did not end by itself.
bool bytesFromEndedProcess(const std::function<QByteArray()>& work, QByteArray* bytes);

// The same for what the work returns, of a type QDataStream carries.
template <typename Result, typename Work>
bool inEndedProcess(const Work& work, Result* result)
{
    QByteArray bytes;
    const auto encoded = [&work] {
        QByteArray made;
        QDataStream stream(&made, QIODevice::WriteOnly);
        stream << work();
        return made;
    };
    if (!bytesFromEndedProcess(encoded, &bytes))
        return false;
    QDataStream stream(bytes);
    stream >> *result;
    return stream.status() == QDataStream::Ok;
}

} // namespace QuorinTest
