#pragma once
// Irrlicht for C++20. Its XML reader header names its constructors with template arguments,
// which C++20 forbids; the game reads no XML through Irrlicht, so that header is left out and
// the one name the others use is declared here.

#define __IRR_XML_H_INCLUDED__
namespace irr::io {
template <class char_type, class super_class> class IIrrXMLReader;
} // namespace irr::io

#include <irrlicht.h>
