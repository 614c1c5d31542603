/*
 * Builds the link messages: announcements, version and install requests, hotspot data, file
 * transfer and servo control. Most builders take their type byte from linkType, which maps the
 * current project type through kTypeByteRows at each call, and return the frame from
 * buildFrameBytes to the caller, some by way of dumped, which logs it. A file transfer is
 * described by a request with size and CRC-32, its contents cut by splitData and wrapped by
 * sendFileData, and its end marked by sendFileFinished.
 */
#include "net/Protocol.h"

#include "core/AppVersion.h"
#include "core/CommonHelper.h"
#include "core/Log.h"
#include "core/LogCategories.h"
#include "core/ProjectType.h"
#include "core/RegularFile.h"
#include "net/CRC32.h"
#include "net/FrameField.h"

#include <QFile>

#include <algorithm>
#include <initializer_list>

namespace Net::Protocol {

namespace {

// Asks for the project type anew each time, so a changed project shows in the next frame.
unsigned char linkType()
{
    return static_cast<unsigned char>(getGoConnectType(CommonHelper::getInstance()->getProjectType()));
}

// The four dot-separated numbers of a version text, one byte each; a part that is no number is 0.
QByteArray versionBytes(const QString& text)
{
    // Starting from four zeros covers short texts: "2.1" gives 2, 1, 0, 0. Parts after the fourth
    // are ignored.
    QByteArray bytes(4, '\0');
    const QStringList parts = text.split(QLatin1Char('.'));
    for (int i = 0; i < 4 && i < parts.size(); ++i) {
        bool ok = false;
        const int value = parts.at(i).toInt(&ok);
        // Just the low byte is kept, so a part of 300 goes out as 44.
        bytes[i] = ok ? static_cast<char>(value & 0xFF) : '\0';
    }
    return bytes;
}

QByteArray* appAnnouncement(unsigned char subCommand, unsigned char first)
{
    return buildFrameBytes(linkType(), 0x00, subCommand,
                           {i8(first), bytesOf(versionBytes(g_scratchVersion)),
                            bytesOf(versionBytes(QStringLiteral("0.0.0.1"))), i8(2), i8(2), i8(0), i8(0)});
}

// Logs the size and hex of a frame and hands the same pointer on, so it can wrap a build call and
// ownership passes through to the caller. The frame must not be null. Don't wrap a frame that
// holds a secret, since its whole contents reach the log.
QByteArray* dumped(const char* sizeLine, QByteArray* frame, const QLoggingCategory& category = lcLink())
{
    qCDebug(category).noquote() << sizeLine << frame->size();
    qCDebug(category).noquote() << "****************  str=" + Log::hexText(*frame);
    return frame;
}

// Project-type rows of the type byte, first match wins; no types means any type of the family,
// family 0 any family, type byte -1 the project type itself.
struct TypeByteRow
{
    int family;
    // A view, not a container: the numbers stay alive because the static table is
    // brace-initialised as an aggregate. A row built inside a function must not outlive its list
    // there.
    std::initializer_list<int> types;
    int typeByte;
};
// Order matters: within a family the row without types catches what the rows above it left, so it
// has to come after them. The last row matches everything, so each lookup finds a row.
const TypeByteRow kTypeByteRows[] = {
    {1, {8, 73, 75}, 8},
    {1, {10}, 10},
    {1, {}, 0},
    {5, {52, 53, 54}, 52},
    {5, {}, 0},
    {2, {}, 0},
    {3, {}, 0},
    {0, {}, -1},
};

} // namespace

// Adds the bytes from index from to index to, both included, and keeps the low 8 bits. For the
// bytes 1, 2, 3, 4 the range 1 to 2 gives 5. A range past the end of the data stops at its last
// byte.
unsigned char checkSum(const QByteArray& data, int from, int to)
{
    const int first = static_cast<quint16>(from);
    if (first > to)
        return 0;
    unsigned char sum = 0;
    for (int i = first; i <= to && i < data.size(); ++i)
        sum += static_cast<unsigned char>(data.at(i));
    return sum;
}

// In family 1, type 73 gives 8 and a type not listed gives 0; in family 5, type 53 gives 52. A
// family without a row of its own keeps the project type.
int getGoConnectType(int projectType)
{
    const int family = getRobotFamily(projectType);
    int result = projectType;
    for (const TypeByteRow& row : kTypeByteRows) {
        if (row.family != 0 && row.family != family)
            continue;
        if (row.types.size() != 0 && std::find(row.types.begin(), row.types.end(), projectType) == row.types.end())
            continue;
        result = row.typeByte < 0 ? projectType : row.typeByte;
        break;
    }
    qCDebug(lcLinkTrace) << "getGoConnectType-----" << result << projectType;
    return result;
}

// Both texts are ignored; the sub-command depends on the project type, while keeplivefeedback has
// a fixed one.
QByteArray* appInfo(QString, QString)
{
    const int subCommand = getSubCommandBit(CommonHelper::getInstance()->getProjectType());
    return dumped("****************  keeplivedata.size() = ", appAnnouncement(static_cast<unsigned char>(subCommand), 3),
                  lcLinkTrace());
}

QByteArray* keeplivefeedback(QString, QString)
{
    return dumped("****************  keepfeedbackdata.size() = ", appAnnouncement(0x04, 2), lcLinkTrace());
}

QByteArray* getApkVerCode()
{
    return dumped("****************  requestversiondata.size() = ", buildFrameBytes(linkType(), 0x00, 0x0A, {}));
}

QByteArray* startInstallApk()
{
    return dumped("****************  requestinstalldata.size() = ", buildFrameBytes(linkType(), 0x00, 0x0B, {}));
}

QByteArray* sendApkVerCode(const QByteArray& text)
{
    // Leaves room for the two length bytes. The text is cut before its length is written, so the
    // length field agrees with the bytes that follow.
    const QByteArray fitting = text.left(CByteBuffer::MaxPayloadSize - 2);
    qCDebug(lcLink) << "length = " << fitting.size();
    qCDebug(lcLink) << "sumsize =" << fitting.size() + 13;
    // Type byte 1 is fixed here and doesn't follow the project type.
    return dumped("****************  requestversiondata.size() = ",
                  buildFrameBytes(1, 0xA0, 0x0A, {i16(fitting.size()), bytesOf(fitting)}));
}

QByteArray* boardcast(const QString& ssid, const QString& password)
{
    const QByteArray text = (ssid + QLatin1Char(',') + password).toLatin1();
    qCDebug(lcLink) << "BroadcastDatagram strdata = " << ssid << text.size();
    qCDebug(lcLink) << "sumsize =" << text.size() + 10;
    // Returned without dumped, whose hex text would put the password in the log.
    return buildFrameBytes(linkType(), 0x00, 0x01, {bytesOf(text)});
}

// Reads the whole file into memory. A failed read still yields a request, with size 0 and the CRC
// of no bytes, and the caller learns of it from the log alone.
QByteArray* fileRequestPacket(unsigned char command, unsigned char subCommand, int requestKind, int fileType,
                              const QString& path, const QString& name)
{
    QByteArray contents;
    QFile file(path);
    QString why;
    if (RegularFile::openOnClosedWay(file, &why) == RegularFile::Result::Opened) {
        contents = file.readAll();
        file.close();
    } else {
        WRITE_LOG(1, QStringLiteral("%1 cannot be read (%2): described as empty").arg(path, why));
    }
    return fileRequestPacketFor(command, subCommand, requestKind, fileType, contents, name);
}

// Size and CRC come from the bytes passed in, so they hold for a transfer that sends these same
// bytes, whatever happens to a file on disk meanwhile. An empty name becomes "ProgramA".
QByteArray* fileRequestPacketFor(unsigned char command, unsigned char subCommand, int requestKind, int fileType,
                                 const QByteArray& contents, const QString& name)
{
    const unsigned int crc = CRC32::globalInstance()->cyg_ether_crc32(
        reinterpret_cast<const unsigned char*>(contents.constData()), static_cast<unsigned int>(contents.size()));
    qCDebug(lcLink, "crcCheck = %u", crc);
    const QString remoteName = name.isEmpty() ? QStringLiteral("ProgramA") : name;
    return buildFrameBytes(linkType(), command, subCommand,
                           {i8(requestKind), i8(fileType), i32le(static_cast<quint32>(contents.size())), i32le(crc),
                            bytesOf(remoteName.toUtf8())});
}

QByteArray* startSendFileRequest(int requestKind, int fileType, const QString& path, const QString& name)
{
    return fileRequestPacket(0x01, 0x01, requestKind, fileType, path, name);
}

QByteArray* startSendFileRequestFor(int requestKind, int fileType, const QByteArray& contents, const QString& name)
{
    return fileRequestPacketFor(0x01, 0x01, requestKind, fileType, contents, name);
}

// Ignores its first argument and sends fixed kind 11 and type 4. The local file is read too, as
// the request carries its size and CRC.
QByteArray* fileExists(int, const QString& path, const QString& name)
{
    return fileRequestPacket(0x01, 0x08, 11, 4, path, name);
}

QByteArray* sendFileData(const QByteArray* package)
{
    // A null package is sent as a frame without data.
    return dumped("****************  qsenddata.size() = ",
                  buildFrameBytes(linkType(), 0x01, 0x03, {bytesOf(package ? *package : QByteArray())}),
                  lcLinkTrace());
}

QByteArray* sendFileFinished()
{
    return buildFrameBytes(linkType(), 0x01, 0x04, {});
}

QByteArray* sendFaceTrackRequest(unsigned char value)
{
    qCDebug(lcLink) << "sendFaceTrackRequest--" << value;
    return buildFrameBytes(linkType(), 0x09, 0x04, {i8(1), i8(value)});
}

QList<QByteArray> splitData(int packageSize, const QByteArray& data)
{
    const int size = packageSize - CByteBuffer::HeaderSize - 1;
    // Without this check a size of 0 would divide by zero below, and a negative one would move the
    // offset backwards.
    if (size <= 0) {
        qCWarning(lcLink) << "splitData: a frame size of" << packageSize << "leaves no room for data";
        return {};
    }
    const int full = data.size() / size;
    qCDebug(lcLink, "fcount = %f,count=%f", double(data.size()) / size, double(full));
    QList<QByteArray> packages;
    packages.reserve(full + 1);
    // With a packageSize of 1024, 2500 bytes become packages of 1012, 1012 and 476. The last one
    // isn't padded, an exact multiple adds no empty package, and empty data gives an empty list.
    for (int offset = 0; offset < data.size(); offset += size)
        packages.append(data.mid(offset, size));
    qCDebug(lcLink) << "dataList.size() = " << packages.size();
    return packages;
}

QByteArray* steeringControl(bool on)
{
    QByteArray pairs;
    // Servo numbers start at 1, and off is sent as 2, not 0. Switching on sends the count 22, then
    // 1 1, 2 1 and so on up to 22 1.
    for (char servo = 1; servo <= 22; ++servo) {
        pairs.append(servo);
        pairs.append(on ? char(1) : char(2));
    }
    return buildFrameBytes(linkType(), 0xA3, 0x65, {i8(22), bytesOf(pairs)});
}

QByteArray* getAllSteeringValue()
{
    return buildFrameBytes(linkType(), 0xA3, 0x61, {});
}

} // namespace Net::Protocol
