# Sourced by the scripts: makes sure Debian packages are installed. As root it installs
# what is missing; otherwise it names the packages and stops.
need_packages() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        local steps=""
        # 32-bit packages need the i386 architecture, and the lists again, first.
        if [[ " ${missing[*]}" == *":i386"* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
            steps="sudo dpkg --add-architecture i386 && sudo apt-get update && "
        fi
        echo "New Quendle needs these Debian packages: ${missing[*]}" >&2
        echo "Install them (${steps}sudo apt-get install ${missing[*]}) or run this command as root." >&2
        exit 1
    fi
    for package in "${missing[@]}"; do
        # 32-bit packages need the i386 architecture first.
        if [[ "$package" == *:i386 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
            dpkg --add-architecture i386
            QUENDLE_APT_UPDATED=
        fi
    done
    if [ -z "${QUENDLE_APT_UPDATED:-}" ]; then
        apt-get update -q
        QUENDLE_APT_UPDATED=1
    fi
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}
