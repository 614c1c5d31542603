#include "net/CRC32.h"

#include <zlib.h>

QAtomicPointer<CRC32> CRC32::m_pInstance;
QMutex CRC32::m_mutex;

CRC32* CRC32::globalInstance()
{
    CRC32* instance = m_pInstance.loadAcquire();
    if (!instance) {
        QMutexLocker lock(&m_mutex);
        instance = m_pInstance.loadAcquire();
        if (!instance) {
            instance = new CRC32;
            m_pInstance.storeRelease(instance);
        }
    }
    return instance;
}

unsigned int CRC32::cyg_ether_crc32(const unsigned char* data, unsigned int length) const
{
    if (!data || length == 0)
        return 0;
    return cyg_ether_crc32_accumulate(0, data, length);
}

unsigned int CRC32::cyg_ether_crc32_accumulate(unsigned int crc, const unsigned char* data, unsigned int length) const
{
    if (!data)
        return 0;
    if (length == 0)
        return crc;
    // zlib inverts the running value on the way in and out, as the standard CRC-32 does.
    return static_cast<unsigned int>(::crc32(crc, data, length));
}

unsigned int CRC32::cyg_crc32(const unsigned char* data, unsigned int length) const
{
    return cyg_crc32_accumulate(0, data, length);
}

unsigned int CRC32::cyg_crc32_accumulate(unsigned int crc, const unsigned char* data, unsigned int length) const
{
    if (!data || length == 0)
        return crc;
    // Undo zlib's two inversions to get the bare table run.
    return ~static_cast<unsigned int>(::crc32(~crc, data, length));
}
