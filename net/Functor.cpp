#include "net/Functor.h"

namespace Net {

FunctorBase::~FunctorBase() = default;

} // namespace Net
