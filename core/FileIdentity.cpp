#include "core/FileIdentity.h"

bool FileIdentity::operator==(const FileIdentity& p_Other) const
{
    if (m_exists != p_Other.m_exists)
        return false;
    return !m_exists
        || (m_device == p_Other.m_device && m_inode == p_Other.m_inode && m_size == p_Other.m_size
            && m_modified == p_Other.m_modified && m_changed == p_Other.m_changed);
}
