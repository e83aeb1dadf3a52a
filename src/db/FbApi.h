#pragma once
// Internal to the database layer: access to the client library's master interface and the
// conversion of a status vector into DbError.
#include "db/DbError.h"
#include <firebird/Interface.h>

namespace fbapi {

Firebird::IMaster *Master();
Firebird::IProvider *Provider();
Firebird::IUtil *Util();

// A status wrapper that lives for one call sequence.
class Status {
public:
    Status() : m_status(Master()->getStatus()), m_wrapper(m_status) {}
    ~Status() { m_status->dispose(); }
    Status(const Status &) = delete;
    Status &operator=(const Status &) = delete;

    Firebird::CheckStatusWrapper *operator&() { return &m_wrapper; }
    Firebird::CheckStatusWrapper *Get() { return &m_wrapper; }
    bool Failed() const { return (m_status->getState() & Firebird::IStatus::STATE_ERRORS) != 0; }
    // Throws DbError with the server's text when the last call failed, then clears the status.
    void Check();
    DbError ToError();
    void Clear() { m_wrapper.clearException(); }

private:
    Firebird::IStatus *m_status;
    Firebird::CheckStatusWrapper m_wrapper;
};

// Builds a parameter block; throws DbError when the builder itself fails.
class Xpb {
public:
    explicit Xpb(unsigned kind);
    ~Xpb();
    Xpb(const Xpb &) = delete;
    Xpb &operator=(const Xpb &) = delete;
    Xpb &Tag(unsigned char tag);
    Xpb &Int(unsigned char tag, int value);
    Xpb &Str(unsigned char tag, const QByteArray &value);
    const unsigned char *Buffer();
    unsigned Length();

private:
    Status m_st;
    Firebird::IXpbBuilder *m_b;
};

} // namespace fbapi
