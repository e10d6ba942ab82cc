// The hidapi (hidraw) implementation of the transport seam.
#ifndef ENCODER_HID_TRANSPORT_H
#define ENCODER_HID_TRANSPORT_H

#include "EncodraTransport.h"

namespace encodra {

const EncodraTransport *hidTransport();

} // namespace encodra

#endif
