/*
 * Saves projects and sprites as zip archives and loads projects from them. m_images and m_sounds,
 * which map ids to bytes, link the record with the media entries. A save first fills them through
 * recordImagesAndSounds, which also puts the ids into the objects, and then writeArchive writes
 * the JSON text followed by the media. A load sorts the archive's entries into the same maps, lets
 * a new stage read the JSON, and hands the bytes back by id. Failures leave their reason in
 * m_loadError or m_errorString.
 */
#include "project/ProjectIO.h"

#include "core/Log.h"
#include "core/JsonTextReader.h"
#include "core/JsonTextWriter.h"
#include "project/Sb2EntryName.h"
#include "project/ScratchSprite.h"
#include "project/ScratchStage.h"
#include "project/ZipIO.h"
#include "project/encodeBin.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>

namespace {

// Damaged and None leave the switch and share the final return, so a failed read that gave no
// reason is reported as a damaged archive. Without a default case, a compiler can warn when a new
// kind is not handled.
ProjectLoadError::Kind loadErrorOf(ZipIO::ReadFailure::Kind p_ZipFailure)
{
    switch (p_ZipFailure) {
    case ZipIO::ReadFailure::CannotRead: return ProjectLoadError::CannotRead;
    case ZipIO::ReadFailure::NotAFile: return ProjectLoadError::NotAFile;
    case ZipIO::ReadFailure::EmptyFile: return ProjectLoadError::EmptyFile;
    case ZipIO::ReadFailure::TooLarge: return ProjectLoadError::TooLarge;
    case ZipIO::ReadFailure::ContentsTooLarge: return ProjectLoadError::ContentsTooLarge;
    case ZipIO::ReadFailure::NotAnArchive: return ProjectLoadError::NotAnArchive;
    case ZipIO::ReadFailure::Damaged:
    case ZipIO::ReadFailure::None: break;
    }
    return ProjectLoadError::DamagedArchive;
}

} // namespace

const QString ProjectIO::imageLoadingErrorTitle = QStringLiteral("Image Loading Error");
const QString ProjectIO::imageLoadingErrorHeader = QStringLiteral("At least one backdrop or costume failed to load:");
const QString ProjectIO::imageLoadingErrorBackdrop = QStringLiteral("Backdrop: {costumeName}");
const QString ProjectIO::imageLoadingErrorSprite = QStringLiteral("Sprite: {spriteName}");
const QString ProjectIO::imageLoadingErrorCostume = QStringLiteral("Costume: {costumeName}");

QStringList ProjectIO::strings()
{
    // Built once, on the first call, as copies of the constants above; call it only after static
    // initialisation, when these have their values.
    static const QStringList s_strings{imageLoadingErrorTitle, imageLoadingErrorHeader, imageLoadingErrorBackdrop,
                                       imageLoadingErrorSprite, imageLoadingErrorCostume};
    return s_strings;
}

ProjectIO::ProjectIO(Scratch* p_pApp, QObject* p_pParent)
    : QObject(p_pParent)
    , m_app(p_pApp)
{
}

bool ProjectIO::encodeProjectAsZipFile(ScratchStage* p_pStage, const QString& p_Path)
{
    if (!p_pStage)
        return false;
    // These calls come before the ids are given out, because recordImagesAndSounds reads the pen
    // layer bytes. The record is written last, when it can carry the final ids.
    p_pStage->savePenLayer();
    p_pStage->updateInfo();
    recordImagesAndSounds(p_pStage->allObjects(), false, p_pStage);
    return writeArchive(p_Path, QStringLiteral("project.json"), *p_pStage);
}

ScratchStage* ProjectIO::decodeProjectFromZipFile(const QString& p_Path)
{
    return decodeFromZipFile(p_Path);
}

bool ProjectIO::encodeSpriteAsZipFile(ScratchSprite* p_pSprite, const QString& p_Path)
{
    if (!p_pSprite)
        return false;
    // Without a stage there is no pen layer to record, so the ids are shared out among the
    // sprite's own costumes and sounds.
    recordImagesAndSounds({p_pSprite}, true, nullptr);
    return writeArchive(p_Path, QStringLiteral("sprite.json"), *p_pSprite);
}

ScratchStage* ProjectIO::getScratchStage()
{
    return new ScratchStage();
}

ScratchStage* ProjectIO::decodeFromZipFile(const QString& p_Path)
{
    // The maps are members and may still hold media of an earlier save or load; left in place,
    // their bytes could be installed under equal ids in this project.
    m_images.clear();
    m_sounds.clear();
    m_loadError = ProjectLoadError();

    QJsonObject l_Project;
    QJsonParseError l_Error;
    if (!readProjectText(p_Path, true, l_Project, l_Error))
        return nullptr;
    // The parse error is consulted only when "children" is missing. It is tested before "targets",
    // so damaged text is reported as damaged even if a "targets" key was read from it.
    if (!l_Project.contains(QStringLiteral("children"))) {
        QString l_Why = QStringLiteral("no \"children\"");
        if (l_Error.error != QJsonParseError::NoError) {
            m_loadError.kind = ProjectLoadError::DamagedProjectText;
            l_Why = l_Error.errorString();
        } else if (l_Project.contains(QStringLiteral("targets"))) {
            m_loadError.kind = ProjectLoadError::Scratch3Project;
            l_Why = QStringLiteral("\"targets\" of a Scratch 3 project, no \"children\"");
        } else {
            m_loadError.kind = ProjectLoadError::NoProject;
        }
        WRITE_LOG(1, QStringLiteral("ProjectIO: %1 holds no project record (%2)").arg(p_Path, l_Why));
        return nullptr;
    }

    auto* l_pStage = new ScratchStage();
    l_pStage->readJSON(l_Project);
    // An id that has no entry gives empty bytes. A record with an md5 text but no id takes image
    // 0; recordImagesAndSounds reserves id 0 for the same case, so the two must change together.
    if (l_pStage->m_penLayerID >= 0)
        l_pStage->m_penLayerData = m_images.value(l_pStage->m_penLayerID);
    else if (!l_pStage->m_penLayerMD5.isEmpty())
        l_pStage->m_penLayerData = m_images.value(0);
    installImagesAndSounds(l_pStage->allObjects());
    return l_pStage;
}

bool ProjectIO::readProjectText(const QString& p_Path, bool p_WithMedia, QJsonObject& p_Project,
                                QJsonParseError& p_Error)
{
    // A damaged archive is refused whole: half a project would be saved back over the file.
    QList<ZipIO::FileEntry> l_Entries;
    ZipIO::ReadFailure l_Failure;
    // Reset first, so that a failed read does not leave the fingerprint of an earlier file behind.
    m_read = FileFingerprint();
    if (!ZipIO::read(p_Path, l_Entries, &l_Failure, &m_read)) {
        WRITE_LOG(1, QStringLiteral("ProjectIO: %1 is no readable zip archive").arg(p_Path));
        m_loadError.kind = loadErrorOf(l_Failure.kind);
        m_loadError.systemWords = l_Failure.systemWords;
        return false;
    }

    QByteArray l_ProjectText;
    bool l_HasProjectText = false;
    // The order of entries does not matter, as media are only looked up by id afterwards. If two
    // entries yield the same id, or two are project texts, the later one wins.
    for (const ZipIO::FileEntry& l_Entry : qAsConst(l_Entries)) {
        const Sb2EntryName l_Name = Sb2EntryName::parse(l_Entry.name);
        switch (l_Name.kind) {
        case Sb2EntryName::Image:
            if (p_WithMedia)
                m_images.insert(l_Name.id, l_Entry.data);
            break;
        case Sb2EntryName::Sound:
            if (p_WithMedia)
                m_sounds.insert(l_Name.id, l_Entry.data);
            break;
        case Sb2EntryName::ProjectText:
            l_ProjectText = l_Entry.data;
            l_HasProjectText = true;
            break;
        case Sb2EntryName::Ignored:
            break;
        }
    }
    // Drops the list's hold on the entries before parsing. The bytes kept above are implicitly
    // shared and survive; media that were not asked for can be freed here.
    l_Entries.clear();
    if (!l_HasProjectText) {
        WRITE_LOG(1, QStringLiteral("ProjectIO: %1 holds no project text").arg(p_Path));
        m_loadError.kind = ProjectLoadError::NoProject;
        return false;
    }
    // True means that the text was found, not that it parsed: the caller has to look at p_Error or
    // at the keys.
    p_Project = JsonTextReader::object(l_ProjectText, &p_Error);
    return true;
}

bool ProjectIO::encodeProjectAsBin(const QString& p_Path)
{
    QJsonObject l_Project;
    QJsonParseError l_Error;
    if (!readProjectText(p_Path, false, l_Project, l_Error))
        return false;
    if (l_Project.contains(QStringLiteral("children"))) {
        for (const QJsonValue& l_Child : l_Project.value(QStringLiteral("children")).toArray()) {
            const QJsonObject l_Object = l_Child.toObject();
            if (l_Object.contains(QStringLiteral("scripts")))
                encodeJsonToBin(l_Object.value(QStringLiteral("scripts")).toArray(), p_Path);
        }
    }
    return false;
}

bool ProjectIO::encodeJsonToBin(const QJsonArray& p_Scripts, const QString&)
{
    // Compiling whole projects is not offered yet: each script's blocks get an encoder, and
    // nothing is compiled or written.
    for (const QJsonValue& l_Script : p_Scripts) {
        const QJsonArray l_Blocks = l_Script.toArray().at(2).toArray();
        const import::encodeBin l_Encoder;
        Q_UNUSED(l_Blocks)
    }
    return false;
}

void ProjectIO::recordImagesAndSounds(const QList<ScratchObj*>& p_Objects, bool p_WithoutPenLayer,
                                      ScratchStage* p_pStage)
{
    m_images.clear();
    m_sounds.clear();
    const bool l_WithPenLayer = p_pStage && !p_WithoutPenLayer;
    // Media whose bytes were never read (no entry in the file they came from) get no entry and
    // keep the ids they were read with; the ids that reading resolves them to stay free, so that
    // they read back without bytes instead of with another record's.
    QSet<int> l_FreeImages;
    QSet<int> l_FreeSounds;
    // Mirrors how decodeFromZipFile finds the pen layer: by its id, or as image 0 when it has only
    // an md5 text.
    if (l_WithPenLayer && p_pStage->m_penLayerData.isEmpty()) {
        if (p_pStage->m_penLayerID >= 0)
            l_FreeImages.insert(p_pStage->m_penLayerID);
        else if (!p_pStage->m_penLayerMD5.isEmpty())
            l_FreeImages.insert(0);
    }
    // All reserved ids must be known before the first one is given out, hence two passes over the
    // objects. If a later costume has id 0 but no bytes, the first recorded image gets 1 instead
    // of 0.
    for (const ScratchObj* l_pObject : p_Objects) {
        for (const ScratchCostume& l_Costume : l_pObject->m_costumes) {
            if (l_Costume.baseLayerData.isEmpty() && l_Costume.baseLayerID >= 0)
                l_FreeImages.insert(l_Costume.baseLayerID);
            if (l_Costume.textLayerData.isEmpty() && l_Costume.textLayerID >= 0)
                l_FreeImages.insert(l_Costume.textLayerID);
        }
        for (const ScratchSound& l_Sound : l_pObject->m_sounds) {
            if (l_Sound.soundData.isEmpty() && l_Sound.soundID >= 0)
                l_FreeSounds.insert(l_Sound.soundID);
        }
    }

    // One table per kind: an image and a sound never share an entry, whatever their md5 texts.
    AssetTable l_Images{m_images, l_FreeImages, {}};
    AssetTable l_Sounds{m_sounds, l_FreeSounds, {}};
    // Recorded ahead of the costumes, the pen layer gets image id 0 unless that id is reserved.
    if (l_WithPenLayer && !p_pStage->m_penLayerData.isEmpty())
        p_pStage->m_penLayerID = recordAsset(p_pStage->m_penLayerData, p_pStage->m_penLayerMD5, l_Images);
    for (ScratchObj* l_pObject : p_Objects) {
        for (ScratchCostume& l_Costume : l_pObject->m_costumes) {
            // Runs before the bytes are tested and recorded, so any change it makes to them is
            // part of what is saved.
            l_Costume.prepareToSave();
            if (!l_Costume.baseLayerData.isEmpty())
                l_Costume.baseLayerID = recordAsset(l_Costume.baseLayerData, l_Costume.baseLayerMD5, l_Images);
            if (!l_Costume.textLayerData.isEmpty())
                l_Costume.textLayerID = recordAsset(l_Costume.textLayerData, l_Costume.textLayerMD5, l_Images);
        }
        for (ScratchSound& l_Sound : l_pObject->m_sounds) {
            l_Sound.prepareToSave();
            if (!l_Sound.soundData.isEmpty())
                l_Sound.soundID = recordAsset(l_Sound.soundData, l_Sound.md5, l_Sounds);
        }
    }
}

int ProjectIO::recordAsset(const QByteArray& p_Bytes, const QString& p_MD5, AssetTable& p_Table)
{
    // An md5 text is only a name the record carries: two records share an entry when their bytes
    // are the same too. An empty md5 text names no content: such media are never taken for one
    // another.
    if (!p_MD5.isEmpty()) {
        // One md5 text can stand for several ids, so every entry with this key is compared. If "a"
        // came with bytes X as id 0 and with bytes Y as id 1, a further "a" with Y fails on one,
        // matches the other and returns 1.
        for (auto l_Known = p_Table.idsByMD5.constFind(p_MD5);
             l_Known != p_Table.idsByMD5.constEnd() && l_Known.key() == p_MD5; ++l_Known) {
            if (p_Table.assets.value(l_Known.value()) == p_Bytes)
                return l_Known.value();
        }
    }
    // Ids grow from the highest one in use, and reserved ids are stepped over. With 2 and 3
    // reserved and 1 the last key, the candidate 2 moves on to 4; the gap remains in the archive.
    int l_Id = p_Table.assets.isEmpty() ? 0 : p_Table.assets.lastKey() + 1;
    while (p_Table.freeIds.contains(l_Id))
        ++l_Id;
    p_Table.assets.insert(l_Id, p_Bytes);
    if (!p_MD5.isEmpty())
        p_Table.idsByMD5.insert(p_MD5, l_Id);
    return l_Id;
}

bool ProjectIO::writeArchive(const QString& p_Path, const QString& p_JsonName, const JsonSerializable& p_Record)
{
    m_errorString.clear();
    if (p_Path.isEmpty()) // a ZipIO without a path would only write into memory
        return false;
    m_notice.clear();
    m_kept.clear();
    m_writtenRights = FileRights();
    ZipIO l_Zip(p_Path);
    l_Zip.setReplaceCheck(m_replaceCheck);
    if (m_own)
        l_Zip.setOwnFile(*m_own);
    // A ZipIO that is not closed successfully discards what it wrote; the file stays as it was.
    const bool l_Ok = l_Zip.Open() && addJSONData(p_JsonName, p_Record, l_Zip) && addImagesAndSounds(l_Zip)
        && l_Zip.Close();
    if (!l_Ok) {
        m_errorString = l_Zip.errorString();
        WRITE_LOG(1, QStringLiteral("ProjectIO: could not save %1: %2").arg(p_Path, m_errorString));
    }
    // Copied after success and failure alike, while l_Zip still exists; callers find the outcome
    // in these members.
    m_notice = l_Zip.notice();
    m_kept = l_Zip.keptFile();
    m_writtenRights = l_Zip.writtenRights();
    return l_Ok;
}

bool ProjectIO::addJSONData(const QString& p_Name, const JsonSerializable& p_Record, ZipIO& p_Zip)
{
    // The text goes into the archive as it is written instead of in one buffer of its full size;
    // built block stacks are written straight from their blocks.
    const JsonTextWriter::Sink l_Sink = [&p_Zip](const char* p_Data, int p_Size) {
        return p_Zip.AppendData(p_Data, p_Size);
    };
    JsonTextWriter l_Writer(&l_Sink);
    QJsonObject l_Json;
    {
        // Bound to l_Writer only while the record fills l_Json, and gone at the closing brace. The
        // object must afterwards be written by this same writer, since the stacks were prepared
        // for it.
        const ScratchObj::StacksAsText l_Stacks(l_Writer);
        p_Record.writeJSON(l_Json);
    }
    if (!p_Zip.BeginData(p_Name))
        return false;
    l_Writer.object(l_Json, 0);
    // finish reports whether the sink refused a piece, so its result has to be kept until the
    // entry is closed.
    const bool l_Written = l_Writer.finish();
    // EndData stands first so that it runs even when writing the text failed; the other order
    // would skip it and leave the entry open.
    return p_Zip.EndData() && l_Written;
}

bool ProjectIO::addImagesAndSounds(ZipIO& p_Zip) const
{
    for (auto l_Image = m_images.constBegin(); l_Image != m_images.constEnd(); ++l_Image) {
        // The extension is chosen from the bytes, not from the record. The number is what links
        // the entry to its costume or pen layer when the archive is read.
        const QString l_Name =
            QStringLiteral("%1%2").arg(l_Image.key()).arg(ScratchCostume::fileExtension(l_Image.value()));
        if (!p_Zip.WriteData(l_Image.value(), l_Name))
            return false;
    }
    for (auto l_Sound = m_sounds.constBegin(); l_Sound != m_sounds.constEnd(); ++l_Sound) {
        // Bytes that are not recognised as WAV are named as MP3: sound 3 becomes "3.wav" or
        // "3.mp3".
        const QString l_Extension =
            ScratchSound::isWAV(l_Sound.value()) ? QStringLiteral(".wav") : QStringLiteral(".mp3");
        if (!p_Zip.WriteData(l_Sound.value(), QStringLiteral("%1%2").arg(l_Sound.key()).arg(l_Extension)))
            return false;
    }
    return true;
}

void ProjectIO::installImagesAndSounds(const QList<ScratchObj*>& p_Objects) const
{
    for (ScratchObj* l_pObject : p_Objects) {
        for (ScratchCostume& l_Costume : l_pObject->m_costumes) {
            // An id without an entry leaves the layer's data untouched. If it is empty, the next
            // save reserves that id instead of giving it to another image.
            const auto l_Base = m_images.constFind(l_Costume.baseLayerID);
            if (l_Base != m_images.constEnd())
                l_Costume.baseLayerData = l_Base.value();
            const auto l_Text = m_images.constFind(l_Costume.textLayerID);
            if (l_Text != m_images.constEnd())
                l_Costume.textLayerData = l_Text.value();
        }
        for (ScratchSound& l_Sound : l_pObject->m_sounds) {
            const auto l_Bytes = m_sounds.constFind(l_Sound.soundID);
            if (l_Bytes != m_sounds.constEnd()) {
                l_Sound.soundData = l_Bytes.value();
                // Comes after the bytes are set, as it works on the sound's own data, and is
                // skipped for sounds that have no entry.
                l_Sound.convertMP3IfNeeded();
            }
        }
    }
}
