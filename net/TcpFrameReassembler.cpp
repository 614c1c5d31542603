#include "net/TcpFrameReassembler.h"

namespace Net {

// The longest frame the length field allows.
TcpFrameReassembler::TcpFrameReassembler()
    : m_cutter(CByteBuffer::MaxFrameSize, false)
{
}

} // namespace Net
