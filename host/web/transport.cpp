/*
 * Moves bytes over a socket or an OpenSSL session behind one interface, turning each call's result
 * into bytes moved, 0 for an ended connection, or -1 with the direction to wait for. Neither kind
 * of transport closes the descriptor, so its owner must do that once the transport is gone. For
 * TLS, a context is loaded with the certificate and key first, and then makes one session per
 * accepted socket.
 */
#include "host/web/transport.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace host::web {
namespace {

class Plain final : public Transport {
public:
    explicit Plain(int fd) : fd_(fd) {}
    ssize_t Read(void* buffer, size_t size) override { return Result(::recv(fd_, buffer, size, 0), Want::Read); }
    ssize_t Write(const void* data, size_t size) override {
        // Without MSG_NOSIGNAL, sending to a peer that has gone would raise SIGPIPE, which ends
        // the process by default.
        return Result(::send(fd_, data, size, MSG_NOSIGNAL), Want::Write);
    }

private:
    // Must run straight after the system call, while errno is still that call's. An interrupted
    // call counts as one to try again, like a full or empty socket.
    ssize_t Result(ssize_t n, Want onWait) {
        want_ = Want::Nothing;
        if (n >= 0) return n;
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
            want_ = onWait;
            return -1;
        }
        return 0;
    }
    int fd_;
};

class Tls final : public Transport {
public:
    explicit Tls(SSL* ssl) : ssl_(ssl) {}
    ~Tls() override { SSL_free(ssl_); }
    ssize_t Read(void* buffer, size_t size) override {
        return Result(SSL_read(ssl_, buffer, static_cast<int>(size)));
    }
    ssize_t Write(const void* data, size_t size) override {
        return Result(SSL_write(ssl_, data, static_cast<int>(size)));
    }

private:
    // The handshake runs inside the first reads and writes: either may need the other direction.
    ssize_t Result(int n) {
        want_ = Want::Nothing;
        if (n > 0) return n;
        switch (SSL_get_error(ssl_, n)) {
        case SSL_ERROR_WANT_READ: want_ = Want::Read; return -1;
        case SSL_ERROR_WANT_WRITE: want_ = Want::Write; return -1;
        // OpenSSL's error queue belongs to the thread, not the session: an entry left here could
        // make SSL_get_error misread the next call on another connection.
        default: ERR_clear_error(); return 0;
        }
    }
    SSL* ssl_;
};

}  // namespace

std::unique_ptr<Transport> PlainTransport(int fd) { return std::make_unique<Plain>(fd); }

TlsContext::~TlsContext() { SSL_CTX_free(context_); }

bool TlsContext::Load(const std::string& certificateFile, const std::string& keyFile, std::string& error) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!context) {
        error = "TLS cannot be set up";
        return false;
    }
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    // A write the socket takes in part goes on from where it stopped, from a buffer that may move.
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (SSL_CTX_use_certificate_chain_file(context, certificateFile.c_str()) != 1) {
        error = "RILO_WEB_CERT=" + certificateFile + " is not a readable PEM certificate";
    } else if (SSL_CTX_use_PrivateKey_file(context, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        error = "RILO_WEB_KEY=" + keyFile + " is not a readable PEM private key";
    } else if (SSL_CTX_check_private_key(context) != 1) {
        error = "RILO_WEB_KEY does not belong to the certificate in RILO_WEB_CERT";
    } else {
        // The member is set once all three checks have passed, so a failed load leaves it as it
        // was.
        context_ = context;
        return true;
    }
    ERR_clear_error();
    SSL_CTX_free(context);
    return false;
}

std::unique_ptr<Transport> TlsContext::Accept(int fd) const {
    SSL* ssl = SSL_new(context_);
    if (!ssl) return nullptr;
    SSL_set_fd(ssl, fd);
    SSL_set_accept_state(ssl);
    return std::make_unique<Tls>(ssl);
}

}  // namespace host::web
