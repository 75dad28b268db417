// The definitions of Asio's TLS streams that are not templates.
#include <boost/asio/ssl/impl/src.hpp>
