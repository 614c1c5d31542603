#pragma once

#include <QByteArray>
#include <QObject>

namespace Net {

// A reply handler: called with a received frame, which lives only for the call. Handlers live on
// the heap and are owned by the map that holds them.
class FunctorBase : public QObject
{
    Q_OBJECT
public:
    ~FunctorBase() override;
    virtual void call(QByteArray* packet) = 0;
    // The object whose member function is called.
    virtual const void* target() const = 0;
};

// Binds an object and one of its member functions that takes the frame.
template <class T> class Functor : public FunctorBase
{
public:
    using Method = void (T::*)(QByteArray*);

    Functor(T* object, Method method)
        : m_pObject(object)
        , m_method(method)
    {
    }

    // The handler may delete this functor (by replacing or removing it): nothing of it is touched
    // once the member function runs.
    void call(QByteArray* packet) override
    {
        T* object = m_pObject;
        const Method method = m_method;
        (object->*method)(packet);
    }

    const void* target() const override { return m_pObject; }

private:
    T* m_pObject;
    Method m_method;
};

} // namespace Net
