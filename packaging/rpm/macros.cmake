# Fedora's CMake macros, which Debian's rpm lacks, for building the RPM on
# Debian (scripts/package-others loads this with rpmbuild --load): the same
# names and the same work as Fedora's, the build tree beside the source. And
# what else differs from Fedora: the metainfo's folder; the documents and
# licences in folders named after the package without its version; and the
# manual pages compressed, by brp-compress, a bash script that Debian's rpm
# runs as sh, which is dash there and stops at its first read -d.
%_metainfodir %{_datadir}/metainfo
%_docdir_fmt %%{NAME}
%__brp_compress /bin/bash %{_rpmconfigdir}/brp-compress %{?_prefix}
%__cmake /usr/bin/cmake
%_vpath_srcdir .
%_vpath_builddir redhat-linux-build
%__cmake_builddir %{_vpath_builddir}

%cmake \
  %{set_build_flags} \
  %{__cmake} \\\
    -S "%{_vpath_srcdir}" \\\
    -B "%{__cmake_builddir}" \\\
    -DCMAKE_C_FLAGS_RELEASE:STRING="-DNDEBUG" \\\
    -DCMAKE_CXX_FLAGS_RELEASE:STRING="-DNDEBUG" \\\
    -DCMAKE_INSTALL_DO_STRIP:BOOL=OFF \\\
    -DCMAKE_INSTALL_PREFIX:PATH=%{_prefix} \\\
    -DCMAKE_INSTALL_FULL_SBINDIR:PATH=%{_sbindir} \\\
    -DCMAKE_INSTALL_SBINDIR:PATH=%{_sbindir} \\\
    -DINCLUDE_INSTALL_DIR:PATH=%{_includedir} \\\
    -DLIB_INSTALL_DIR:PATH=%{_libdir} \\\
    -DSYSCONF_INSTALL_DIR:PATH=%{_sysconfdir} \\\
    -DSHARE_INSTALL_PREFIX:PATH=%{_datadir} \\\
    -DBUILD_SHARED_LIBS:BOOL=ON

%cmake_build %{__cmake} --build "%{__cmake_builddir}" %{?_smp_mflags} --verbose
%cmake_install DESTDIR="%{buildroot}" %{__cmake} --install "%{__cmake_builddir}"
%__ctest /usr/bin/ctest
# Fedora's %ctest passes on any option; Debian's rpm 4.18 knows no such
# form, so this one takes -L, which the recipe gives.
%ctest(L:) \
  %{__ctest} \\\
    --test-dir "%{__cmake_builddir}" \\\
    --output-on-failure \\\
    --force-new-ctest-process \\\
    %{?_smp_mflags} \\\
    %{**}
