// State pushes answered by the running program: one keep-alive connection sends
// pushes one after another and times each answer. Optionally holds idle
// connections open and runs a client that sends garbage meanwhile.
//
//   bench_push [--pushes N] [--idle N] [--garbage] [--pause-ms N] [--body FILE]...
//
// Without --body the pushes alternate between a 30- and a 31-line order; with
// several --body files they cycle through them.
#include "orderjson.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// The one port every connection here goes to: the timed pushes, the idle holders and the garbage
// sender all connect to it, and the failure message in main reports it.
constexpr int port = 7428;

int connectLoopback()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    // TCP_NODELAY turns off Nagle's algorithm, so each small request leaves at once instead of
    // waiting for the previous segment's acknowledgement, which would otherwise add delay to the
    // timings.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// Keeps calling send from the first unsent byte until the whole string is out; a partial send just
// moves the offset. MSG_NOSIGNAL makes a closed peer show up as a failed send instead of SIGPIPE
// ending the process.
bool sendAll(int fd, const std::string &data)
{
    size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

// Reads one answer with a Content-Length body; returns its status, or -1.
int readAnswer(int fd, std::string &buffer)
{
    // The buffer carries bytes across calls. Once the head and body of one answer are complete,
    // exactly those bytes are erased and anything after them stays for the next call.
    for (;;) {
        const size_t headEnd = buffer.find("\r\n\r\n");
        if (headEnd != std::string::npos) {
            size_t length = 0;
            // The match only counts if it lies inside the head; 15 is the length of
            // "Content-Length:" and strtoul skips the space after it. With no such field the body
            // length is 0. Example: head ends at offset 100 with Content-Length 20, so 124 bytes
            // are needed and erased.
            const size_t at = buffer.find("Content-Length:");
            if (at != std::string::npos && at < headEnd)
                length = std::strtoul(buffer.c_str() + at + 15, nullptr, 10);
            if (buffer.size() >= headEnd + 4 + length) {
                // Offset 9 skips "HTTP/1.1 " at the buffer's start, so atoi reads the status
                // digits, e.g. 200.
                const int status = std::atoi(buffer.c_str() + 9);
                buffer.erase(0, headEnd + 4 + length);
                return status;
            }
        }
        char chunk[16384];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        // A return of 0 means the server closed the connection; a negative one is an error. Both
        // end the read with -1.
        if (n <= 0)
            return -1;
        buffer.append(chunk, size_t(n));
    }
}

// Connects again and again, sending random bytes until the server hangs up: 512
// bytes a millisecond, so that on a small machine it contends with the server
// rather than starving it of CPU.
void sendGarbage(const std::atomic<bool> &stop, std::atomic<long> &sent)
{
    // The fixed seed makes every run send the same bytes.
    std::mt19937 random(7);
    std::string noise(512, '\0');
    while (!stop) {
        const int fd = connectLoopback();
        if (fd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        // At most 64 chunks, about 32 KiB, go over one connection before reconnecting. The loop
        // ends sooner if the server closes and a send fails.
        for (int i = 0; i < 64 && !stop; ++i) {
            for (char &c : noise)
                c = char(random());
            if (!sendAll(fd, noise))
                break;
            // Counted only after the whole chunk went out.
            sent += long(noise.size());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ::close(fd);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    int pushes = 10000;
    int idle = 0;
    int pauseMs = 0;
    bool garbage = false;
    std::vector<std::string> bodies;
    // An option that needs a value but comes last, or any unknown argument, falls through to the
    // usage message and exit code 2. atoi turns text that is not a number into 0.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--pushes" && hasValue)
            pushes = std::atoi(argv[++i]);
        else if (arg == "--idle" && hasValue)
            idle = std::atoi(argv[++i]);
        else if (arg == "--pause-ms" && hasValue)
            pauseMs = std::atoi(argv[++i]);
        else if (arg == "--garbage")
            garbage = true;
        else if (arg == "--body" && hasValue) {
            // A file that cannot be opened gives an empty body, which is still pushed with
            // Content-Length 0.
            std::ifstream file(argv[++i], std::ios::binary);
            bodies.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        } else {
            std::fprintf(stderr, "usage: %s [--pushes N] [--idle N] [--garbage] [--pause-ms N] [--body FILE]...\n",
                         argv[0]);
            return 2;
        }
    }
    if (bodies.empty())
        bodies = { orderJson(30), orderJson(31) };
    // Requests are built once, so building them is never part of a timed sample.
    std::vector<std::string> requests;
    for (const std::string &body : bodies)
        requests.push_back(pushRequest(body));

    std::vector<int> idlers;
    // Connections that fail are dropped, so idle= in the report counts only those actually held.
    for (int i = 0; i < idle; ++i) {
        const int fd = connectLoopback();
        if (fd >= 0)
            idlers.push_back(fd);
    }

    // Both are shared with the garbage thread; garbageBytes is read only after that thread is
    // joined.
    std::atomic<bool> stop = false;
    std::atomic<long> garbageBytes = 0;
    std::thread noise;
    if (garbage)
        noise = std::thread(sendGarbage, std::cref(stop), std::ref(garbageBytes));

    const int fd = connectLoopback();
    if (fd < 0) {
        std::fprintf(stderr, "cannot connect to port %d\n", port);
        return 1;
    }
    std::string buffer;
    std::vector<double> samples;
    // Reserving keeps reallocation out of the timed loop.
    samples.reserve(size_t(pushes));
    int failures = 0;
    const auto begin = Clock::now();
    for (int i = 0; i < pushes; ++i) {
        const auto sentAt = Clock::now();
        // Requests are cycled by index: with the two default bodies, even pushes carry 30 lines
        // and odd ones 31.
        if (!sendAll(fd, requests[size_t(i) % requests.size()])) {
            std::fprintf(stderr, "connection lost after %d pushes\n", i);
            return 1;
        }
        // Exactly one answer is read before the next push, so each sample runs from the start of
        // sending to the end of the complete answer.
        const int status = readAnswer(fd, buffer);
        if (status < 0) {
            std::fprintf(stderr, "connection lost after %d pushes\n", i);
            return 1;
        }
        samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sentAt).count());
        // A status other than 200 does not stop the run; it only makes the exit code 1.
        failures += status != 200;
        if (pauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    // Pauses are included in this time, which is why per_s is printed as 0 when pausing.
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    // Without this the garbage thread would never leave its loop, and join would block forever.
    stop = true;
    if (noise.joinable())
        noise.join();
    ::close(fd);
    for (const int idler : idlers)
        ::close(idler);

    std::sort(samples.begin(), samples.end());
    // The index is floor(q × n), clamped to the last sample: with 10000 samples, q = 0.99 picks
    // index 9900.
    const auto at = [&](double q) { return samples[std::min(samples.size() - 1, size_t(q * double(samples.size())))]; };
    std::printf("push idle=%zu garbage_kb=%ld pushes=%d not_ok=%d p50_ms=%.3f p99_ms=%.3f max_ms=%.3f per_s=%.0f\n",
                idlers.size(), garbageBytes / 1024, pushes, failures, at(0.5), at(0.99), samples.back(),
                pauseMs > 0 ? 0.0 : pushes / seconds);
    return failures == 0 ? 0 : 1;
}
