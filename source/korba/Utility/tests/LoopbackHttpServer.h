// A small HTTP/1.1 server on 127.0.0.1 (port chosen by the system) for download tests: fixed
// responses per path, one request per connection, stopped when the object goes.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

class LoopbackHttpServer {
public:
    struct Response {
        int status = 200;
        std::string reason = "OK";
        std::string body;
        std::string location;        // sets a Location header
        size_t announcedLength = 0;  // above body.size(): the connection closes early
    };

    LoopbackHttpServer()
    {
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(m_socket, 16);
        socklen_t size = sizeof address;
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~LoopbackHttpServer()
    {
        m_stop = true;
        m_thread.join();
        close(m_socket);
    }

    void Set(const std::string& path, const Response& response)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_responses[path] = response;
    }
    std::string Url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    int Requests() const { return m_requests; }

private:
    void Run()
    {
        // Bounded: a test that hangs ends after at most a minute.
        for (int idle = 0; !m_stop && idle < 600;) {
            pollfd fd{m_socket, POLLIN, 0};
            if (poll(&fd, 1, 100) <= 0) {
                ++idle;
                continue;
            }
            const int client = accept(m_socket, nullptr, nullptr);
            if (client < 0)
                continue;
            Serve(client);
            close(client);
        }
    }

    void Serve(int client)
    {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd fd{client, POLLIN, 0};
            if (poll(&fd, 1, 5000) <= 0)
                return;
            const ssize_t got = recv(client, buffer, sizeof buffer, 0);
            if (got <= 0)
                return;
            request.append(buffer, static_cast<size_t>(got));
        }
        ++m_requests;
        const size_t start = request.find(' ') + 1;
        const std::string path = request.substr(start, request.find(' ', start) - start);
        Response response;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            auto it = m_responses.find(path);
            if (it != m_responses.end())
                response = it->second;
            else
                response = Response{404, "Not Found", "<html>missing</html>", {}, 0};
        }
        std::string reply = "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
        const size_t length = std::max(response.announcedLength, response.body.size());
        reply += "Content-Length: " + std::to_string(length) + "\r\nConnection: close\r\n";
        if (!response.location.empty())
            reply += "Location: " + response.location + "\r\n";
        reply += "\r\n" + response.body;
        send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
    }

    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::mutex m_lock;
    std::map<std::string, Response> m_responses;
    std::thread m_thread;
};
