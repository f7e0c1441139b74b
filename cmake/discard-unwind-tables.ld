/* Added to the linker's default script (ld -T with INSERT): the installer and the
   uninstaller never unwind a stack (nothing throws), so the unwind tables that libgcc's
   and the C runtime's objects carry are dropped rather than shipped. */
SECTIONS { /DISCARD/ : { *(.eh_frame*) } } INSERT BEFORE .text;
