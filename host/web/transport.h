// A connection's bytes, plain or under TLS, on a non-blocking socket: reads and writes never
// wait, and say what the socket must become ready for before they can go on.
#pragma once
#include <sys/types.h>

#include <memory>
#include <string>

using SSL_CTX = struct ssl_ctx_st;

namespace host::web {

// What a read or write that did nothing was waiting for.
enum class Want { Nothing, Read, Write };

class Transport {
public:
    virtual ~Transport() = default;
    // Bytes moved; 0 once the peer closed or on a failure; -1 when it would wait (see LastWant).
    virtual ssize_t Read(void* buffer, size_t size) = 0;
    virtual ssize_t Write(const void* data, size_t size) = 0;
    Want LastWant() const { return want_; }

protected:
    Want want_ = Want::Nothing;
};

std::unique_ptr<Transport> PlainTransport(int fd);

// The server's certificate and key (PEM files), loaded once.
class TlsContext {
public:
    ~TlsContext();
    // False, and `error` says why, when the files cannot be used.
    bool Load(const std::string& certificateFile, const std::string& keyFile, std::string& error);
    bool Loaded() const { return context_ != nullptr; }
    // The server's side of a TLS session on `fd`, its handshake done by the first reads and writes.
    std::unique_ptr<Transport> Accept(int fd) const;

private:
    SSL_CTX* context_ = nullptr;
};

}  // namespace host::web
