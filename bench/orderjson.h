#pragma once

#include <sstream>
#include <string>

// The body of a state push with an order of the given number of lines, as a till sends it.
inline std::string orderJson(int lines)
{
    std::ostringstream out;
    out << R"({"state":"order","lang":"en","currency":{"symbol":"€","code":"EUR"},"order":{"number":"1042","items":[)";
    double total = 0;
    for (int i = 0; i < lines; ++i) {
        const double price = 2.5 + i % 7;
        const int qty = 1 + i % 3;
        total += price * qty;
        out << (i ? "," : "") << R"({"name":"Item number )" << i + 1 << R"(","qty":)" << qty
            << R"(,"unitPrice":)" << price << R"(,"sum":)" << price * qty << "}";
    }
    out << R"(],"subtotal":)" << total << R"(,"total":)" << total << "}}";
    return out.str();
}

// The whole request as it goes over the wire, on a keep-alive connection.
inline std::string pushRequest(const std::string &body)
{
    return "POST /v1/state?account=bench&tablet=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
           "Content-Type: application/json\r\nContent-Length: "
        + std::to_string(body.size()) + "\r\n\r\n" + body;
}
