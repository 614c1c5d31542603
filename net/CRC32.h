#pragma once

#include <QAtomicPointer>
#include <QMutex>

// CRC-32 of file contents as the file-transfer requests carry it: the standard reflected
// polynomial 0xEDB88320 (zlib's crc32 underneath). Stateless; one shared instance.
class CRC32
{
public:
    static CRC32* globalInstance();

    // Standard CRC-32 (initial value and result inverted); 0 for no data.
    unsigned int cyg_ether_crc32(const unsigned char* data, unsigned int length) const;
    // Continues a standard CRC-32: accumulating the pieces gives the CRC of the whole.
    unsigned int cyg_ether_crc32_accumulate(unsigned int crc, const unsigned char* data, unsigned int length) const;
    // The same table CRC starting from 0, with no inversions.
    unsigned int cyg_crc32(const unsigned char* data, unsigned int length) const;
    unsigned int cyg_crc32_accumulate(unsigned int crc, const unsigned char* data, unsigned int length) const;

    static QAtomicPointer<CRC32> m_pInstance;
    static QMutex m_mutex;

private:
    CRC32() = default;
};
