/* The headset's audio configuration library: the C interface the program loads at run time from
 * its SDK folder (dlopen), and that this folder's stand-in implements on Linux.
 *
 * Every property call takes the audio device record by value (16 bytes), the property's name as
 * wide text (UTF-16, as the headset's own tools spell it), a pointer to the pointer of the value
 * buffer and a pointer to the pointer of the parameter buffer (or null), and the direction
 * (0 get, 1 set). A set passes its 32-bit value (integer or float) in the first four bytes of the
 * value buffer; a successful get leaves the value as NUL-terminated wide text in it. Every
 * function answers 0 for success. The buffers are the caller's, 1024 bytes at least. */
#ifndef Q840_OS_CONF_LIB_H
#define Q840_OS_CONF_LIB_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Device identifier, device type (1, 4, 7, 12 playback kinds, 2 recording), a word the program
 * only carries, and a flag word (1: the device is usable). */
typedef struct OsConfAudioDevice {
    uint32_t id;
    uint32_t type;
    uint32_t reserved;
    uint32_t flags;
} OsConfAudioDevice;

typedef uint16_t OsConfChar; /* UTF-16 code unit */

enum { OS_CONF_LIST_PLAYBACK = 0, OS_CONF_LIST_RECORDING = 1 };
enum { OS_CONF_GET = 0, OS_CONF_SET = 1 };
/* The size of a value or parameter buffer the program hands over. */
enum { OS_CONF_BUFFER_BYTES = 1024 };

typedef int (*ConfLibInitFn)(void);
typedef int (*CreateDeviceListFn)(void);
typedef int (*GetDeviceCountFn)(int list, uint32_t* count);
typedef int (*GetDeviceByIdFn)(int list, int index, OsConfAudioDevice* device);
typedef int (*PropertyControlFn)(OsConfAudioDevice device, const OsConfChar* name, void** value,
                                 void** parameter, uint32_t direction);
/* Resolved by the program with the others and never called. */
typedef int (*ConfLibUnusedFn)(void);

int ConfLibInit(void);
int CreateDeviceList(void);
int GetDeviceCount(int list, uint32_t* count);
int GetDeviceById(int list, int index, OsConfAudioDevice* device);
int PropertyControl(OsConfAudioDevice device, const OsConfChar* name, void** value,
                    void** parameter, uint32_t direction);
int RegisterCallbackFunction(void);
int ConfLibUnInit(void);
int ShowAsioPanel(void);
int PlayTestSound(void);
int StopTestSound(void);
int CloseTestSound(void);

/* The stand-in's own: where its answers come from. A host (the device simulator in tests and
 * demos) answers every call; without one the stand-in lists no device and every property call
 * fails. Not part of the vendor's interface: the program looks it up only under --simulate. */
typedef struct OsConfHost {
    void* context;
    int (*deviceCount)(void* context, int list, uint32_t* count);
    int (*deviceById)(void* context, int list, int index, OsConfAudioDevice* device);
    int (*property)(void* context, OsConfAudioDevice device, const OsConfChar* name, void* value,
                    const void* parameter, uint32_t direction);
} OsConfHost;
typedef void (*Q840ConfLibSetHostFn)(const OsConfHost* host);
void Q840ConfLibSetHost(const OsConfHost* host);

/* The stand-in's own: whether the headset's equaliser can work on this computer (it is a
 * PipeWire filter chain in front of the headset's output), and if not, why, as UTF-8 text in
 * `why` (`size` bytes with the terminating NUL; may be null). With a host set: ready. Not part
 * of the vendor's interface; the program looks it up by name. */
enum { Q840_EQ_READY = 0, Q840_EQ_NEEDS_PIPEWIRE = 1, Q840_EQ_NO_HEADSET_OUTPUT = 2 };
typedef int (*Q840ConfLibEqualiserStatusFn)(char* why, uint32_t size);
int Q840ConfLibEqualiserStatus(char* why, uint32_t size);

#ifdef __cplusplus
}
#endif

#endif
