#pragma once

#include <map>
#include <string>
#include <thread>

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;
typedef struct _SoupServer SoupServer;

// A plain-HTTP server on 127.0.0.1 (a free port), in a thread of its own, serving fixed files to
// any origin.
class LocalHttpServer {
public:
    struct File {
        std::string contentType;
        std::string body;
    };
    explicit LocalHttpServer(std::map<std::string, File> files);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // "http://127.0.0.1:PORT"
    const std::string& origin() const { return origin_; }

private:
    const std::map<std::string, File> files_;
    std::string origin_;
    GMainContext* context_;
    GMainLoop* loop_;
    SoupServer* server_;
    std::thread thread_;
};
