#pragma once

#include <QString>

// Where the update service and its file server are (scheme, host and port, both on port 81), and
// the names they know this application and the robot's controller application by: settings of
// config/config.json, with built-in defaults where a key is absent or blank.
class UpdateSettings
{
public:
    static const QString ServiceKey;
    static const QString FilesKey;
    static const QString BundleIdKey;
    static const QString ControllerPackageKey;

    static const QString DefaultService;
    static const QString DefaultFiles;
    static const QString DefaultBundleId;
    static const QString DefaultControllerPackage;

    // The roots come without a trailing "/", ready for a path to be appended.
    static QString serviceRoot();
    static QString fileServerRoot();
    static QString bundleId();
    static QString controllerPackage();

    // The robot update's queries: the robot application lists and the controller firmware offers.
    // Firmware files are fetched from the file server root.
    static QString applicationListUrl();
    static QString firmwareUrl();
};
