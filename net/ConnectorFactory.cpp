#include "net/ConnectorFactory.h"

#include "core/LogCategories.h"

namespace Net {

Connector* makeConnector(int type, const Attribute_t& attributes, const LinkSettings& settings)
{
    Q_UNUSED(attributes)
    Q_UNUSED(settings)
    switch (type) {
    // One row per connector class: case CONNECT_…: return new Connector…(attributes, settings);
    default:
        break;
    }
    if (type == CONNECT_WIFI || type == CONNECT_USB || type == CONNECT_SERIAL)
        qCWarning(lcLink) << "no connector class for kind" << type << "in this build";
    return nullptr;
}

} // namespace Net
