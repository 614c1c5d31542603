#pragma once

#include <QByteArray>
#include <QObject>

namespace Net {

// A reply handler for the frames of one command word. Made on the heap and owned by the handler
// map that holds it, which deletes it through this base.
class FunctorBase : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Called with a received frame, which lives only for the call.
    virtual void call(QByteArray* packet) = 0;
};

// A reply handler that calls a member function of an object.
template<typename T>
class Functor : public FunctorBase
{
public:
    using Method = void (T::*)(QByteArray*);

    Functor(T* object, Method method)
        : m_pObject(object)
        , m_method(method)
    {
    }

    void call(QByteArray* packet) override { (m_pObject->*m_method)(packet); }

private:
    T* m_pObject;
    Method m_method;
};

} // namespace Net
