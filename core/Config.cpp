#include "core/Config.h"

#include "core/AtomicFile.h"
#include "core/ForeignFile.h"
#include "core/JsonTextReader.h"
#include "core/JsonTextWriter.h"
#include "core/Log.h"
#include "core/RegularFile.h"
#include "core/LogCategories.h"
#include "core/SandBox.h"
#include "core/SecretStore.h"
#include "core/VisibleText.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringList>

#include <cerrno>
#include <cmath>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const QString Config::PasswordKey = QStringLiteral("ssid.pwd");

namespace {
Config s_sharedConfig;
SecretStore* s_secretStore = nullptr;
// What the store is known to hold under PasswordKey (empty: nothing); unset when unknown.
// Saves happen at every start and language change; an unchanged password is not sent again.
std::optional<QString> s_storedPassword;
// The last password the store did not take.
std::optional<QString> s_refusedPassword;

const QByteArray kConfigFileName = "config.json";
const QByteArray kVersionFileName = "updateVerCode.json";

// The object or array of the JSON file at the name in the settings folder; a missing file reads
// as undefined, and so does one that is not the user's own, which foreign then tells of. problem
// says why a file that is there gave neither.
QJsonValue readJsonFile(const SandBox::Opened& folder, const QByteArray& name, QString* problem, ForeignFile* foreign)
{
    struct stat status;
    if (::fstatat(folder.handle(), name.constData(), &status, 0) != 0 && errno == ENOENT)
        return QJsonValue(QJsonValue::Undefined);
    QFile file(folder.path() + QLatin1Char('/') + QFile::decodeName(name));
    QString why;
    switch (RegularFile::openOwn(file, folder.handle(), name, QIODevice::ReadOnly, &why, foreign)) {
    case RegularFile::Result::Opened:
        break;
    case RegularFile::Result::NotOwn:
        return QJsonValue(QJsonValue::Undefined);
    case RegularFile::Result::Failed:
    case RegularFile::Result::NotRegular:
        *problem = QStringLiteral("cannot be read (%1)").arg(why);
        return QJsonValue(QJsonValue::Undefined);
    }
    const QByteArray bytes = file.readAll();
    file.close();
    QJsonParseError error;
    const QJsonValue value = JsonTextReader::read(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        *problem = QStringLiteral("is not valid JSON (%1 at offset %2)").arg(error.errorString()).arg(error.offset);
    return value;
}

bool writeJsonFile(const SandBox::Opened& folder, const QByteArray& name, const QJsonObject& object, QString* errorText)
{
    return AtomicFile::writeWhole(folder.handle(), folder.path(), QFile::decodeName(name), JsonTextWriter::indented(object),
                                  errorText, nullptr, true);
}

// Why the settings file of that name in the settings folder cannot be written, in the settings'
// own words (the save's refusal speaks of a project and of Save As), naming the folder or the
// file: for the log, and for the user in the interface's language. False where the save may go
// ahead.
bool refusal(const SandBox::Opened& folder, const QByteArray& name, QString* logged, QString* shown)
{
    const auto refused = [&folder](const char* entry, int access) {
        if (::faccessat(folder.handle(), entry, access, AT_EACCESS) == 0)
            return 0;
        return errno == EACCES || errno == EROFS || errno == ENOENT || errno == ENOTDIR ? errno : 0;
    };
    if (const int error = refused(".", W_OK | X_OK)) {
        *logged = QStringLiteral("the folder %1 cannot be written (%2)").arg(folder.path(), qt_error_string(error));
        *shown = SandBox::folderProblem(folder.path(), qt_error_string(error));
        return true;
    }
    struct stat status;
    if (::fstatat(folder.handle(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode)
        && refused(name.constData(), W_OK)) {
        *logged = QStringLiteral("the user may not write it");
        *shown = Config::tr("没有写入 %1 的权限")
                     .arg(VisibleText::escapeControls(folder.path() + QLatin1Char('/') + QFile::decodeName(name)));
        return true;
    }
    return false;
}
} // namespace

Config::Config(QObject* parent)
    : QObject(parent)
{
}

Config* Config::shared()
{
    return &s_sharedConfig;
}

QList<Config::Notice> Config::takeNotices()
{
    QList<Notice> notices;
    notices.swap(s_sharedConfig.m_notices);
    return notices;
}

QString Config::damagedFilePath()
{
    return configFilePath() + QStringLiteral(".damaged");
}

void Config::addNotice(const Notice& notice)
{
    m_notices.append(notice);
    emit noticeAdded();
}

void Config::setDamagedFileAside(int folder, const QString& reason, Notice::Kind kind)
{
    const QString path = configFilePath();
    const QString aside = damagedFilePath();
    // The newest damaged file is the one kept; the older one goes in the same step.
    const QByteArray asideName = kConfigFileName + ".damaged";
    if (::renameat(folder, kConfigFileName.constData(), folder, asideName.constData()) == 0) {
        WRITE_LOG(1, QStringLiteral("Config: %1 %2; it was moved to %3 and the settings start %4")
                         .arg(path, reason, aside,
                              kind == Notice::DamagedFileKept ? QStringLiteral("empty")
                                                              : QStringLiteral("with its texts only")));
        addNotice({kind, aside, reason});
        return;
    }
    const int error = errno;
    m_keepUnusedFile = true;
    WRITE_LOG(1, QStringLiteral("Config: %1 %2 and cannot be moved to %3 (%4); the settings start %5 and are not "
                                "saved over it")
                     .arg(path, reason, aside, qt_error_string(error),
                          kind == Notice::DamagedFileKept ? QStringLiteral("empty") : QStringLiteral("with its texts only")));
    addNotice({kind, path, reason});
}

void Config::setForeignFileAside(const SandBox::Opened& folder, const QByteArray& name, const ForeignFile& foreign)
{
    const QString path = folder.path() + QLatin1Char('/') + QFile::decodeName(name);
    // The newest such file is the one kept, as with a damaged one.
    const QByteArray asideName = name + ".foreign";
    Notice notice{Notice::ForeignFileSetAside, path, foreign.shown(), [foreign] { return foreign.shown(); }};
    if (::renameat(folder.handle(), name.constData(), folder.handle(), asideName.constData()) == 0) {
        notice.aside = folder.path() + QLatin1Char('/') + QFile::decodeName(asideName);
        WRITE_LOG(1, QStringLiteral("Config: %1 is not read, %2; it was moved to %3").arg(path, foreign.forLog(), notice.aside));
    } else {
        const int error = errno;
        const bool settings = name == kConfigFileName;
        m_keepUnusedFile = m_keepUnusedFile || settings;
        WRITE_LOG(1, QStringLiteral("Config: %1 is not read, %2; it cannot be moved aside (%3)%4")
                         .arg(path, foreign.forLog(), qt_error_string(error),
                              settings ? QStringLiteral(" and the settings are not saved over it") : QString()));
    }
    addNotice(notice);
}

void Config::load()
{
    s_sharedConfig._load();
    s_sharedConfig.reloadFirmwareConfig();
}

void Config::save()
{
    s_sharedConfig._save();
}

QString Config::getValue(QString key)
{
    return s_sharedConfig._getValue(key);
}

void Config::setValue(QString key, QString value)
{
    if (key == PasswordKey)
        s_sharedConfig.m_passwordUnread = false;
    s_sharedConfig.m_values.insert(key, value);
}

QString Config::getJsonPath()
{
    const QString path = configFolder() + QLatin1Char('/') + QFile::decodeName(kVersionFileName);
    qCDebug(lcCore) << "configPath = " << path;
    return path;
}

void Config::setSecretStore(SecretStore* store)
{
    s_secretStore = store;
    s_storedPassword.reset();
    s_refusedPassword.reset();
}

SecretStore* Config::secretStore()
{
    return s_secretStore;
}

bool Config::takePasswordNotRemembered()
{
    Config& config = s_sharedConfig;
    if (config.m_passwordRefusalTold)
        return false;
    const QString password = config.m_values.value(PasswordKey);
    if (password.isEmpty() || s_storedPassword == password
        || (config.m_passwordInFile && *config.m_passwordInFile == password))
        return false;
    config.m_passwordRefusalTold = true;
    return true;
}

QString Config::configFolder()
{
    return SandBox::path(SandBox::Folder::Config);
}

QString Config::configFilePath()
{
    return configFolder() + QLatin1Char('/') + QFile::decodeName(kConfigFileName);
}

void Config::tellFolderRefusal(const SandBox::Opened& folder)
{
    // Told once while it stays the same: saves come at every start and language change. A change
    // saved after the user was shown it gets a word of its own.
    const QString refusal = folder.failedFolder() + QLatin1Char('\n') + folder.reason();
    if (refusal != m_folderRefusalTold) {
        m_folderRefusalTold = refusal;
        addNotice({Notice::FolderRefused, configFilePath(), folder.shown(), folder.shownLater()});
        return;
    }
    for (const Notice& waiting : qAsConst(m_notices)) {
        if (waiting.kind == Notice::FolderRefused || waiting.kind == Notice::ChangeNotKept)
            return;
    }
    addNotice({Notice::ChangeNotKept, folder.failedFolder(), QString()});
}

bool Config::readFile(const SandBox::Opened& folder, QMap<QString, QString>* texts, QJsonObject* file)
{
    QString problem;
    ForeignFile foreign;
    const QJsonValue value = readJsonFile(folder, kConfigFileName, &problem, &foreign);
    if (foreign.isForeign()) {
        setForeignFileAside(folder, kConfigFileName, foreign);
        return false;
    }
    if (problem.isEmpty() && !value.isUndefined() && !value.isObject())
        problem = QStringLiteral("holds no JSON object");
    *file = value.toObject();
    // Every value is a text. A file with values of other kinds (a number or true typed without
    // quotes) is damaged: it is set aside whole, as an unreadable one is, so that the next save
    // does not lose what it held; its texts are used.
    QStringList notTexts;
    for (auto it = file->begin(); it != file->end(); ++it) {
        if (it.value().isString())
            texts->insert(it.key(), it.value().toString());
        else
            notTexts << it.key();
    }
    if (problem.isEmpty() && !notTexts.isEmpty())
        problem = QStringLiteral("holds values that are not texts (%1)").arg(notTexts.join(QStringLiteral(", ")));
    if (!problem.isEmpty())
        setDamagedFileAside(folder.handle(), problem, notTexts.isEmpty() ? Notice::DamagedFileKept : Notice::DamagedValuesDropped);
    return !value.isUndefined();
}

void Config::_load()
{
    m_keepUnusedFile = false;
    m_folderRefusalTold.clear();
    // Settings are read only from a folder of the user's own: another user's file would choose the
    // language and the update service. Where it is not, the settings start empty and stay in memory.
    const SandBox::Opened folder = SandBox::open(SandBox::Folder::Config);
    m_folderUnread = !folder.ok();
    if (!folder.ok())
        tellFolderRefusal(folder);
    m_values.clear();
    QJsonObject object;
    if (folder.ok())
        readFile(folder, &m_values, &object);

    m_passwordInFile.reset();
    m_passwordUnread = false;
    m_passwordRefusalTold = false;
    s_storedPassword.reset();
    s_refusedPassword.reset();

    // A password left in an old file is used as it is and moves to the store at the next save.
    // An empty text there is no password: the store is read, and the next save drops the value
    // from the file.
    const QJsonValue legacy = object.value(PasswordKey);
    if (legacy.isString() && !legacy.toString().isEmpty()) {
        m_passwordInFile = legacy.toString();
        return;
    }
    m_values.remove(PasswordKey);
    // Reaching the store can take a while (a D-Bus service started, a keychain unlocked): it is
    // asked when the password is first needed.
    m_passwordUnread = s_secretStore != nullptr;
}

void Config::readStoredPassword()
{
    m_passwordUnread = false;
    if (!s_secretStore)
        return;
    QString password;
    switch (s_secretStore->read(PasswordKey, &password)) {
    case SecretStore::ReadResult::Found:
        m_values.insert(PasswordKey, password);
        s_storedPassword = password;
        break;
    case SecretStore::ReadResult::NotFound:
        s_storedPassword = QString();
        break;
    case SecretStore::ReadResult::Failed:
        s_storedPassword.reset();
        WRITE_LOG(1, QStringLiteral("Config: the hotspot password could not be read (%1)")
                         .arg(s_secretStore->errorString()));
        break;
    }
}

// Hands the password to the credential store. When the store does not take it, a password that
// the file already held stays in the file; any other password lives in memory only. A password
// the store refused is not offered again until it changes or the configuration is loaded anew,
// so that a locked or silent store does not prompt or stall at every save.
void Config::storePassword(QJsonObject& fileObject)
{
    const QString password = m_values.value(PasswordKey);
    const bool fileHoldsIt = m_passwordInFile && *m_passwordInFile == password && !password.isEmpty();
    if (s_storedPassword == password && !m_passwordInFile)
        return;

    if (s_refusedPassword != password) {
        bool stored = false;
        if (s_secretStore)
            stored = password.isEmpty() ? s_secretStore->remove(PasswordKey) : s_secretStore->write(PasswordKey, password);
        if (stored) {
            s_storedPassword = password;
            s_refusedPassword.reset();
            return;
        }
        s_storedPassword.reset();
        s_refusedPassword = password;
        WRITE_LOG(1, QStringLiteral("Config: the credential store did not take the hotspot password (%1); %2")
                         .arg(s_secretStore ? s_secretStore->errorString() : QStringLiteral("no credential store"),
                              fileHoldsIt ? QStringLiteral("it stays in the file until the store takes it")
                                          : QStringLiteral("it is kept in memory only and will be asked for again")));
    }
    if (fileHoldsIt)
        fileObject.insert(PasswordKey, password);
}

bool Config::_save()
{
    // The folder was made at the load: one gone since is not made again. One the load could not
    // use (the user has changed its rights since) is made now.
    const SandBox::Opened folder =
        SandBox::open(SandBox::Folder::Config, QString(), m_folderUnread ? SandBox::Missing::Make : SandBox::Missing::Fail);
    if (folder.ok() && m_folderUnread) {
        // What the file there holds is kept, but where this run has set a value.
        m_folderUnread = false;
        QMap<QString, QString> texts;
        QJsonObject file;
        if (readFile(folder, &texts, &file)) {
            WRITE_LOG(-1, QStringLiteral("Config: %1 can be used now; what it holds is kept where this run changed nothing")
                              .arg(configFilePath()));
            const QJsonValue legacy = file.value(PasswordKey);
            if (!m_values.contains(PasswordKey) && legacy.isString() && !legacy.toString().isEmpty()) {
                m_passwordInFile = legacy.toString();
                m_passwordUnread = false;
            }
            if (!m_passwordInFile)
                texts.remove(PasswordKey);
            for (auto it = texts.constBegin(); it != texts.constEnd(); ++it) {
                if (!m_values.contains(it.key()))
                    m_values.insert(it.key(), it.value());
            }
        }
    }

    QJsonObject object;
    for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it) {
        if (it.key() != PasswordKey)
            object.insert(it.key(), it.value());
    }
    if (m_values.contains(PasswordKey))
        storePassword(object);

    const QString path = configFilePath();
    if (!folder.ok()) {
        WRITE_LOG(1, QStringLiteral("Config: %1 not written, the settings stay in memory: the folder %2 %3")
                         .arg(path, folder.failedFolder(), folder.reason()));
        tellFolderRefusal(folder);
        return false;
    }
    if (m_keepUnusedFile) {
        WRITE_LOG(1, QStringLiteral("Config: %1 not written, the file there that was not used is kept; the settings stay in "
                                    "memory")
                         .arg(path));
        return false;
    }
    QString refusalLogged;
    QString refusalShown;
    if (refusal(folder, kConfigFileName, &refusalLogged, &refusalShown)) {
        WRITE_LOG(1, QStringLiteral("Config: %1 not written, the settings stay in memory: %2").arg(path, refusalLogged));
        addNotice({Notice::NotSaved, path, refusalShown});
        return false;
    }
    QString errorText;
    if (!writeJsonFile(folder, kConfigFileName, object, &errorText)) {
        WRITE_LOG(1, QStringLiteral("Config: %1 not written, the settings stay in memory: %2").arg(path, errorText));
        addNotice({Notice::NotSaved, path, errorText});
        return false;
    }
    m_folderRefusalTold.clear();
    if (object.contains(PasswordKey))
        m_passwordInFile = object.value(PasswordKey).toString();
    else
        m_passwordInFile.reset();
    return true;
}

QString Config::_getValue(QString& key)
{
    if (m_passwordUnread && key == PasswordKey)
        readStoredPassword();
    return m_values.value(key);
}

void Config::reloadFirmwareConfig()
{
    const QString path = getJsonPath();
    // Another user's list would choose what the robot is sent: none is read from a folder of theirs,
    // nor one that another user owns or may write.
    const SandBox::Opened folder = SandBox::open(SandBox::Folder::Config);
    QString problem;
    ForeignFile foreign;
    const QJsonValue file =
        folder.ok() ? readJsonFile(folder, kVersionFileName, &problem, &foreign) : QJsonValue(QJsonValue::Undefined);
    if (foreign.isForeign())
        setForeignFileAside(folder, kVersionFileName, foreign);
    else if (!problem.isEmpty())
        WRITE_LOG(1, QStringLiteral("Config: %1 %2; it is read as empty").arg(path, problem));
    updateConfigValues(file.toObject());
    qCDebug(lcCore) << "old" << m_versionCodes;
}

void Config::updateConfigValues(const QJsonObject& versionList)
{
    m_versionCodes.clear();
    const QJsonArray data = versionList.value(QStringLiteral("data")).toArray();
    for (const QJsonValue& element : data) {
        if (!element.isObject())
            continue;
        const QJsonObject entry = element.toObject();
        const QJsonValue code = entry.value(QStringLiteral("verCode"));
        int versionCode = 0;
        if (code.isDouble()) {
            const double number = code.toDouble();
            if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max()
                && number == std::trunc(number))
                versionCode = static_cast<int>(number);
        }
        m_versionCodes.insert(entry.value(QStringLiteral("packageName")).toString(), versionCode);
    }
}

bool Config::updateLocalConfig(const QJsonObject& versionList, QString* errorText)
{
    updateConfigValues(versionList);
    qCDebug(lcCore) << "new" << m_versionCodes;
    const QString path = getJsonPath();
    const SandBox::Opened folder = SandBox::open(SandBox::Folder::Config, QString(), SandBox::Missing::Fail);
    QString reason = folder.shown();
    if (!folder.ok() || !writeJsonFile(folder, kVersionFileName, versionList, &reason)) {
        qCDebug(lcCore) << "configPath = " << path << reason;
        WRITE_LOG(1, QStringLiteral("Config: %1 not written, it keeps its old content: %2").arg(path, reason));
        if (errorText)
            *errorText = reason;
        return false;
    }
    return true;
}

QMap<QString, int> Config::getupdateConfigValues()
{
    return m_versionCodes;
}
