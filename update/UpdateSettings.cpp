/*
 * Reads the update settings through Config on every call and builds the service's query addresses
 * from them, with nothing cached here. Each getter goes through valueOr for the default, and the
 * two server roots then lose their trailing slashes. The query addresses are put together from the
 * cleaned service root.
 */
#include "update/UpdateSettings.h"

#include "core/Config.h"

const QString UpdateSettings::ServiceKey = QStringLiteral("update.service");
const QString UpdateSettings::FilesKey = QStringLiteral("update.files");
const QString UpdateSettings::BundleIdKey = QStringLiteral("update.bundleId");
const QString UpdateSettings::ControllerPackageKey = QStringLiteral("update.controllerPackage");

// Reserved names that resolve nowhere: an installation names its real servers in its settings.
const QString UpdateSettings::DefaultService = QStringLiteral("http://update.quorin.example:81");
const QString UpdateSettings::DefaultFiles = QStringLiteral("http://files.quorin.example:81");
const QString UpdateSettings::DefaultBundleId = QStringLiteral("com.quorin.scratch");
const QString UpdateSettings::DefaultControllerPackage = QStringLiteral("com.quorin.corex.controller");

namespace {

// A value of blanks alone trims to empty and counts as absent; any other value comes back trimmed.
QString valueOr(const QString& key, const QString& fallback)
{
    const QString value = Config::getValue(key).trimmed();
    return value.isEmpty() ? fallback : value;
}

QString withoutTrailingSlash(QString root)
{
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root;
}

} // namespace

QString UpdateSettings::serviceRoot()
{
    return withoutTrailingSlash(valueOr(ServiceKey, DefaultService));
}

QString UpdateSettings::fileServerRoot()
{
    return withoutTrailingSlash(valueOr(FilesKey, DefaultFiles));
}

QString UpdateSettings::bundleId()
{
    return valueOr(BundleIdKey, DefaultBundleId);
}

QString UpdateSettings::controllerPackage()
{
    return valueOr(ControllerPackageKey, DefaultControllerPackage);
}

QString UpdateSettings::applicationListUrl()
{
    return serviceRoot() + QStringLiteral("/api/corex/update");
}

QString UpdateSettings::firmwareUrl()
{
    return serviceRoot() + QStringLiteral("/api/stm");
}
