#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

//==============================================================================
/**
    Intrusive reference count shared by the image classes.

    A new object starts with a count of 1 (its creator's reference). retain adds
    one; release drops one and deletes the object when the last reference goes.
    Owners may also delete an object directly when nobody else holds it.
    The count is atomic, so images may be retained and released from any thread.
*/
class SxSmartPtr
{
public:
    SxSmartPtr() noexcept = default;
    /** A copy is a new object: its count starts at 1. */
    SxSmartPtr (const SxSmartPtr&) noexcept {}
    SxSmartPtr& operator= (const SxSmartPtr&) noexcept { return *this; }
    virtual ~SxSmartPtr() = default;

    /** Adds a reference. Any thread. */
    virtual void retain() noexcept;

    /** Drops a reference; deletes the object when the count was 1. Any thread. */
    virtual void release() noexcept;

    /** The current count (for tests and assertions). */
    int32_t getReferenceCount() const noexcept { return refcount.load (std::memory_order_acquire); }

    std::atomic<int32_t> refcount { 1 };
};

//==============================================================================
/**
    A holder that retains on copy and releases on destruction, for code that
    shares an SxSmartPtr object between owners.
*/
template <class ObjectType>
class SxRef
{
public:
    SxRef() noexcept = default;

    /** Adopts the reference that a new object (count 1) was created with. */
    static SxRef adopt (ObjectType* object) noexcept { SxRef r; r.object = object; return r; }

    /** Shares an object someone else holds: retains it. */
    static SxRef share (ObjectType* object) noexcept
    {
        if (object != nullptr)
            object->retain();

        return adopt (object);
    }

    SxRef (const SxRef& other) noexcept : object (other.object) { if (object != nullptr) object->retain(); }
    SxRef (SxRef&& other) noexcept : object (std::exchange (other.object, nullptr)) {}
    SxRef& operator= (SxRef other) noexcept { std::swap (object, other.object); return *this; }
    ~SxRef() { reset(); }

    /** Releases the held object, if any. */
    void reset() noexcept
    {
        if (auto* o = std::exchange (object, nullptr))
            o->release();
    }

    ObjectType* get() const noexcept         { return object; }
    ObjectType* operator->() const noexcept  { return object; }
    ObjectType& operator*() const noexcept   { return *object; }
    explicit operator bool() const noexcept  { return object != nullptr; }

private:
    ObjectType* object = nullptr;
};
