/*
 * Turns a kind number into a new connector; no parent is passed, so the caller has to delete it.
 */
#include "net/ConnectorFactory.h"

#include "core/LogCategories.h"
#include "net/ConnectorSerialport.h"
#include "net/ConnectorUsb.h"
#include "net/ConnectorWifi.h"

namespace Net {

Connector* makeConnector(int type, const Attribute_t& attributes, const LinkSettings& settings)
{
    switch (type) {
    // One row per connector class: case CONNECT_…: return new Connector…(attributes, settings);
    case CONNECT_WIFI: return new ConnectorWifi(attributes, settings);
    case CONNECT_USB: return new ConnectorUsb(attributes, settings);
    case CONNECT_SERIAL: return new ConnectorSerialport(attributes, settings);
    // Kind 0 and unknown numbers come here and end in null, so a caller must be ready to go on
    // without a connector.
    default:
        break;
    }
    if (type == CONNECT_WIFI || type == CONNECT_USB || type == CONNECT_SERIAL)
        qCWarning(lcLink) << "no connector class for kind" << type << "in this build";
    return nullptr;
}

} // namespace Net
