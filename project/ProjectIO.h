#pragma once

#include "core/FileFingerprint.h"
#include "project/ProjectLoadError.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMultiHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class JsonSerializable;
class QJsonArray;
class QJsonObject;
struct QJsonParseError;
class Scratch;
class ScratchObj;
class ScratchSound;
class ScratchSprite;
class ScratchStage;
class ZipIO;

// Reads and writes .sb2 files: a zip archive with the stage record as "project.json" and one
// entry per distinct image and sound, named by id and extension ("0.png", "3.svg", "0.wav").
// Images and sounds are numbered apart, each from 0, in order of first appearance; records with
// the same md5 text and the same bytes share one entry. A record without bytes (its entry was
// missing from the file it came from) gets no entry: it keeps its id, which no other entry takes.
// One ProjectIO serves one load or one save.
class ProjectIO : public QObject
{
    Q_OBJECT
public:
    static const QString imageLoadingErrorTitle;
    static const QString imageLoadingErrorHeader;
    static const QString imageLoadingErrorBackdrop;
    static const QString imageLoadingErrorSprite;
    static const QString imageLoadingErrorCostume;
    // The five texts above, in that order.
    static QStringList strings();

    // The project object is kept but not used; both may be null.
    explicit ProjectIO(Scratch* p_pApp = nullptr, QObject* p_pParent = nullptr);

    // Writes the stage with its sprites and media to the path, renumbering the media ids in the
    // records. False when any step fails; the file at the path is then left as it was.
    bool encodeProjectAsZipFile(ScratchStage* p_pStage, const QString& p_Path);
    // Asked by the next write once the whole archive is in a temporary file beside the path,
    // right before it replaces the file, with the archive's bytes and the temporary file as it
    // will be in place (as ZipIO::ReplaceCheck). False leaves the file as it was and the write
    // fails, with an empty errorString().
    using ReplaceCheck = std::function<bool(const QByteArray& p_Archive, const FileIdentity& p_Written)>;
    void setReplaceCheck(ReplaceCheck p_Check) { m_replaceCheck = std::move(p_Check); }
    // The file at the path that the caller last read or wrote, whose rights the next write gives
    // no more than (as ZipIO::setOwnFile).
    void setOwnFile(const FileFingerprint& p_Own) { m_own = p_Own; }
    // After a save: what the user should know of it besides that it was saved, or of a save the
    // check declined (ZipIO::notice()).
    QString notice() const { return m_notice; }
    // After a save: a file kept aside under a name of its own (ZipIO::keptFile()).
    QString keptFile() const { return m_kept; }
    // After a save that succeeded: the rights the file saved holds.
    FileRights writtenRights() const { return m_writtenRights; }
    // After a failed save: why the file could not be written, in the system's words (a full disk,
    // a missing folder, no right to write), or that the project is too large to be opened again
    // (ZipIO::archiveLimit()); empty when another reason lay in the project.
    QString errorString() const { return m_errorString; }
    // A new stage without parent, owned by the caller; null when the file cannot be read, is
    // damaged, or holds no project (no ".json" entry, or a record without "children"), and
    // loadError() then says why.
    ScratchStage* decodeProjectFromZipFile(const QString& p_Path);
    // After a load that gave no stage: why; kind None after one that gave a stage.
    ProjectLoadError loadError() const { return m_loadError; }
    // The file as the last decode read it, taken of the very bytes read; that of no file when
    // the file could not be read.
    FileFingerprint readFingerprint() const { return m_read; }

    // Writes one sprite with its media, its record as "sprite.json".
    bool encodeSpriteAsZipFile(ScratchSprite* p_pSprite, const QString& p_Path);
    // A new, empty stage without parent.
    ScratchStage* getScratchStage();

    // Not offered yet: both take a project's scripts apart, compile nothing, write nothing and
    // give false.
    bool encodeProjectAsBin(const QString& p_Path);
    bool encodeJsonToBin(const QJsonArray& p_Scripts, const QString& p_Path);

private:
    ScratchStage* decodeFromZipFile(const QString& p_Path);
    // Parses the last ".json" entry of the archive into p_Project (an empty object when it is no
    // JSON object; p_Error says why); the media entries go into the tables when p_WithMedia is
    // set. False, logged and kept in m_loadError, when the file is no readable archive or holds
    // no ".json" entry.
    bool readProjectText(const QString& p_Path, bool p_WithMedia, QJsonObject& p_Project, QJsonParseError& p_Error);
    // The entries of one kind being numbered for a save: id -> bytes, the ids that stay free,
    // and the ids given to each md5 text.
    struct AssetTable
    {
        QMap<int, QByteArray>& assets;
        const QSet<int>& freeIds;
        QMultiHash<QString, int> idsByMD5;
    };
    // Gives every image and sound that has bytes its id and collects the bytes. The pen layer of
    // the stage, unless left out, comes first and so takes the first free image id.
    void recordImagesAndSounds(const QList<ScratchObj*>& p_Objects, bool p_WithoutPenLayer, ScratchStage* p_pStage);
    static int recordAsset(const QByteArray& p_Bytes, const QString& p_MD5, AssetTable& p_Table);
    bool writeArchive(const QString& p_Path, const QString& p_JsonName, const JsonSerializable& p_Record);
    static bool addJSONData(const QString& p_Name, const JsonSerializable& p_Record, ZipIO& p_Zip);
    bool addImagesAndSounds(ZipIO& p_Zip) const;
    void installImagesAndSounds(const QList<ScratchObj*>& p_Objects) const;

    Scratch* m_app;
    QMap<int, QByteArray> m_images;
    QMap<int, QByteArray> m_sounds;
    QString m_errorString;
    ProjectLoadError m_loadError;
    ReplaceCheck m_replaceCheck;
    std::optional<FileFingerprint> m_own;
    QString m_notice;
    QString m_kept;
    FileRights m_writtenRights;
    FileFingerprint m_read;
};
